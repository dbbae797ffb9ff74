// The file search and the application catalogue over a damaged tree: unreadable folders, link
// loops, dangling links, links out of the root, a pipe, a socket and names that are not UTF-8.
// The walks must finish, list what can be read, never follow a link round a loop and never open
// the pipe; the search must answer.
//
// Permission bits do not stop root. When the tests run as root, the folders without permissions
// are read like any other, and these tests cannot show that such folders are skipped: they then
// expect those folders' content instead, and say so.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/linux/desktop_catalogue.h"
#include "services/search_service.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempHome;
using testing::write_text_file;

std::set<std::string> names_of(const std::vector<SearchResult>& records) {
    std::set<std::string> names;
    for (const auto& record : records) names.insert(record.name);
    return names;
}

class DamagedTreeTest : public ::testing::Test {
protected:
    fs::path home() const { return m_home.home(); }

    // A folder that keeps its content but whose mode is `mode`.
    fs::path locked_folder(const fs::path& folder, const std::string& file, const std::string& content, mode_t mode) {
        write_text_file(folder / file, content);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }

    // Whether permission bits stop us reading a folder of mode 000: not for root.
    bool permissions_apply(const fs::path& locked) {
        const bool apply = ::access(locked.c_str(), R_OK) != 0;
        if (!apply)
            std::cout << "Running as root, which reads folders whatever their mode: this run cannot show that "
                         "unreadable folders are skipped, so their content is expected instead.\n";
        return apply;
    }

    // Runs `work` on a thread of its own and waits for it a bounded time. A walk that opened one
    // of `pipes` would block there for good: on a timeout the pipes get a writer that goes away
    // again, which ends such a read, so the test fails instead of hanging.
    template <class Work>
    auto finish_within(std::chrono::seconds limit, const std::vector<fs::path>& pipes, Work work) {
        auto running = std::async(std::launch::async, work);
        if (running.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "did not finish within " << limit.count() << " s";
            for (const auto& pipe : pipes) {
                const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
            }
        }
        return running.get();
    }

    TempHome m_home;
};

TEST_F(DamagedTreeTest, SearchFinishesAndListsEverythingReadable) {
    const fs::path documents = home() / "Documents";
    write_text_file(documents / "report ok.txt", "fine");
    const fs::path locked = locked_folder(documents / "locked", "report locked.txt", "x", 0);
    locked_folder(documents / "no-read", "report no-read.txt", "x", 0111);
    // Listable but not searchable: the names are found, the files behind them cannot be looked at.
    locked_folder(documents / "no-search", "report listed.txt", "x", 0444);
    write_text_file(documents / "report \xFF not utf-8.txt", "x");
    fs::create_directory_symlink(".", documents / "report here");
    fs::create_symlink("report loop b", documents / "report loop a");
    fs::create_symlink("report loop a", documents / "report loop b");
    fs::create_symlink(home() / "nowhere" / "gone.pdf", documents / "report dangling.pdf");
    write_text_file(home() / "elsewhere" / "report outside.txt", "x");
    fs::create_directory_symlink(home() / "elsewhere", documents / "report outside link");
    ASSERT_EQ(::mkfifo((documents / "report pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((documents / "report socket").c_str(), S_IFSOCK | 0600, 0), 0);

    // Roots that are no folder: a link loop, a dangling link and a pipe.
    fs::create_symlink("Desktop", home() / "Desktop");
    fs::create_symlink(home() / "gone", home() / "Downloads");
    ASSERT_EQ(::mkfifo((home() / "Pictures").c_str(), 0600), 0);
    const std::vector<fs::path> pipes{documents / "report pipe", home() / "Pictures"};

    FakeUserFolders folders;
    for (const char* root : {"Desktop", "Downloads", "Documents", "Pictures", "Videos"})
        folders.roots.push_back(home() / root);
    const SearchService search(folders, nullptr);

    const auto results = finish_within(10s, pipes, [&] { return search.search_computer("report"); });
    const bool root_reads_all = !permissions_apply(locked);
    std::set<std::string> expected{"report ok.txt",       "report listed.txt", "report here",
                                   "report loop a",       "report loop b",     "report dangling.pdf",
                                   "report outside link", "report pipe",       "report socket"};
    if (root_reads_all) expected.insert({"report locked.txt", "report no-read.txt"});
    EXPECT_EQ(names_of(results), expected);

    for (const auto& result : results) {
        SCOPED_TRACE(result.path);
        // Links are listed, never entered: nothing is found twice, nor outside the roots.
        EXPECT_EQ(result.path.find("report here/"), std::string::npos);
        EXPECT_EQ(result.path.find("report outside link/"), std::string::npos);
        // Only a regular file has a size; what cannot be looked at has none.
        const bool sized = result.name == "report ok.txt" || (root_reads_all && result.name.ends_with(".txt"));
        EXPECT_EQ(result.size_str.has_value(), sized);
    }
    const auto by_name = [&](const std::string& name) {
        return *std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.name == name; });
    };
    EXPECT_EQ(by_name("report here").category, "Folder");
    EXPECT_EQ(by_name("report outside link").category, "Folder");
    EXPECT_EQ(by_name("report dangling.pdf").category, "Document");
    EXPECT_EQ(by_name("report pipe").category, "File");
}

TEST_F(DamagedTreeTest, CatalogueSkipsWhatItCannotReadAndListsTheRest) {
    const auto entry = [](const std::string& name) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
    };
    const fs::path apps = m_home.data_home() / "applications";
    write_text_file(apps / "good.desktop", entry("Good App"));
    write_text_file(apps / "locked.desktop", entry("Locked App"));
    ASSERT_EQ(::chmod((apps / "locked.desktop").c_str(), 0), 0);
    const fs::path locked = locked_folder(apps / "locked-folder", "inside.desktop", entry("Inside Locked App"), 0);
    write_text_file(apps / "bad \xFF name.desktop", entry("Bad Name App"));
    fs::create_symlink(apps / "gone.desktop", apps / "dangling.desktop");
    fs::create_symlink("looped.desktop", apps / "looped.desktop");
    fs::create_directory_symlink(".", apps / "again");
    ASSERT_EQ(::mkfifo((apps / "pipe.desktop").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((apps / "socket.desktop").c_str(), S_IFSOCK | 0600, 0), 0);
    // The Desktop links back to the home: the walk goes round it until its depth limit.
    const fs::path desktop = home() / "Desktop";
    write_text_file(desktop / "tool.desktop", entry("Desktop Tool"));
    fs::create_directory_symlink("..", desktop / "up");
    const std::vector<fs::path> pipes{apps / "pipe.desktop"};

    const auto roots = desktop_catalogue_roots();
    ASSERT_EQ(roots.desktop, desktop);
    const auto records = finish_within(10s, pipes, [&] { return scan_desktop_catalogue(roots); });
    std::set<std::string> expected{"Good App", "Desktop Tool"};
    if (!permissions_apply(locked)) expected.insert({"Locked App", "Inside Locked App"});
    EXPECT_EQ(names_of(records), expected);
    EXPECT_EQ(records.size(), expected.size()) << "an application listed twice";

    // The search over the same tree answers with the scanned applications.
    FakeUserFolders folders;
    folders.roots = {desktop};
    const SearchService search(folders, [roots] { return scan_desktop_catalogue(roots); });
    const auto found = finish_within(10s, pipes, [&] {
        search.wait_for_catalogue();
        return search.search_computer("good app");
    });
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().name, "Good App");
}

}  // namespace
}  // namespace zoralt
