/*
 * Checks the computer search against five real folders in a temporary home and an application
 * catalogue supplied as a function: blank queries, the record of each hit, ranking, excluded
 * names, walk depth, links, duplicate paths, merge order, the fifteen-result limit and the
 * catalogue's background scans. Each test builds its files through the fixture, and `search` makes
 * a fresh service, waits for its catalogue and runs one query, so calls share nothing but the
 * files on disk. The tests that drive the scan by hand hold it on latches, so a search can be
 * checked both before and after a scan publishes.
 */
#include "services/search_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <map>
#include <stdexcept>

#include "platform/fake/fake_platform.h"
#include "support/file_links.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::make_folder_link;
using ::testing::UnorderedElementsAre;

// The icons expected on records: this one on applications, the next on files and documents, the
// last on folders; the tests only compare them and never read them.
const std::string kRocket = "\xF0\x9F\x9A\x80";
const std::string kPage = "\xF0\x9F\x93\x84";
const std::string kFolder = "\xF0\x9F\x93\x81";

// A catalogue record whose id and path are both `path`, with no size; the keywords are only
// searched, and the JSON shown to the page leaves them out.
SearchResult application(const std::string& name, const std::string& path, std::vector<std::string> keywords = {}) {
    return SearchResult{path, name, path, "Application", kRocket, std::nullopt, std::move(keywords)};
}

std::vector<std::string> names_of(const std::vector<SearchResult>& results) {
    std::vector<std::string> names;
    for (const auto& result : results) names.push_back(result.name);
    return names;
}

// On a duplicate name, `emplace` keeps the first record and drops the later one, so callers check
// the size first when names could repeat.
std::map<std::string, SearchResult> by_name(const std::vector<SearchResult>& results) {
    std::map<std::string, SearchResult> map;
    for (const auto& result : results) map.emplace(result.name, result);
    return map;
}

// Five roots in a temporary folder, standing in for the user's Desktop ... Videos.
class SearchServiceTest : public ::testing::Test {
protected:
    // The order of the roots here is the order the merge test expects its results in.
    SearchServiceTest() {
        for (const char* name : {"Desktop", "Downloads", "Documents", "Pictures", "Videos"}) {
            fs::create_directories(home() / name);
            m_folders.roots.push_back(home() / name);
        }
    }

    const fs::path& home() const { return m_temp.path(); }

    // A relative path is written with '/', which the walk's paths have as the system's separator.
    fs::path at(const fs::path& relative) const { return (home() / relative).make_preferred(); }

    // Writes `size` bytes of 'x' and creates any missing parent folders; for example, 1280 bytes
    // is shown as "1.2 KB".
    fs::path file(const fs::path& relative, std::size_t size = 0) {
        const fs::path path = at(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    fs::path folder(const fs::path& relative) {
        fs::create_directories(at(relative));
        return at(relative);
    }

    // The lambda holds its own copy of `catalogue`, and waiting for the first scan makes the
    // applications searchable before the query runs.
    std::vector<SearchResult> search(std::string_view query, std::vector<SearchResult> catalogue = {}) {
        SearchService service(m_folders, [catalogue] { return catalogue; });
        service.wait_for_catalogue();
        return service.search_computer(query);
    }

    testing::TempDir m_temp;
    FakeUserFolders m_folders;
};

TEST_F(SearchServiceTest, BlankQueryReturnsNothingWithoutLooking) {
    file("Desktop/notes.txt");
    for (const char* query : {"", "   ", "\t\n", "\xE3\x80\x80\xC2\xA0"}) {  // U+3000, U+00A0
        EXPECT_THAT(search(query), IsEmpty()) << query;
    }
    // No root was asked for, so a blank query returns before any walk starts.
    EXPECT_EQ(m_folders.root_lookups, 0);
}

TEST_F(SearchServiceTest, RecordsCarryKindSizeAndFullPath) {
    struct Case {
        const char* query;
        fs::path path;
        const char* category;
        std::string icon;
        std::optional<std::string> size;
    };
    const Case cases[] = {
        {"NOTES", file("Documents/notes"), "File", kPage, "0 B"},
        {" report ", file("Downloads/Report.PDF", 1280), "Document", kPage, "1.2 KB"},
        {"holiday", folder("Pictures/Trips/Holiday 2024"), "Folder", kFolder, std::nullopt},
        {"desk", home() / "Desktop", "Folder", kFolder, std::nullopt},  // a root is an entry too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto results = search(c.query);
        ASSERT_EQ(results.size(), 1u);
        const std::string path = c.path.string();
        EXPECT_EQ(results[0], (SearchResult{path, c.path.filename().string(), path, c.category, c.icon, c.size}));
    }

    // Dumping a Json string gives the path quoted and escaped as the page will receive it, so the
    // comparison holds for any characters in the temporary folder's name.
    const std::string path = Json(at("Pictures/Trips/Holiday 2024").string()).dump();  // quoted and escaped
    EXPECT_EQ(to_json(search("holiday").at(0)).dump(), R"({"id":)" + path + R"(,"name":"Holiday 2024","path":)" + path +
                                                           R"(,"category":"Folder","icon":")" + kFolder +
                                                           R"(","size_str":null})");
}

TEST_F(SearchServiceTest, RanksByScoreWithApplicationsFirstOnEqualScores) {
    // A root that does not exist, placed second, must be skipped without failing the search or
    // shifting the others.
    m_folders.roots.insert(m_folders.roots.begin() + 1, home() / "Missing");
    file("Documents/setup");                                                                      // 300
    file("Desktop/Setup.exe");                                                                    // 150 + 50
    file("Downloads/setupfiles.zip");                                                             // 150
    file("Videos/backup setup.lnk");                                                              // 70 + 50
    file("Documents/old setup notes.txt");                                                        // 70
    const auto results = search("Setup", {application("Old Setup Helper", "/apps/old.desktop"),   // 120
                                          application("Setup Wizard", "/apps/wizard.desktop")});  // 200

    // Ties go to the catalogue: "Setup Wizard" (200) comes before "Setup.exe" (150 + 50 = 200),
    // and "Old Setup Helper" (120) before "backup setup.lnk" (70 + 50 = 120).
    EXPECT_THAT(names_of(results), ElementsAre("setup", "Setup Wizard", "Setup.exe", "setupfiles.zip",
                                               "Old Setup Helper", "backup setup.lnk", "old setup notes.txt"));
    // "Setup.exe" is a file but is classed as an application, and it keeps a file's size, unlike a
    // catalogue record.
    EXPECT_EQ(results[2].category, "Application");
    EXPECT_EQ(results[2].size_str, "0 B");
}

TEST_F(SearchServiceTest, KeywordsMatchBelowEveryNameGradedLikeNames) {
    file("Documents/old setup notes.txt");  // 70: the weakest match of a name
    const auto results =
        search("Setup", {application("Helper", "/apps/helper.desktop", {"Maintenance", "old setup"}),  // 10
                         application("Setup Wizard", "/apps/wizard.desktop", {"setup"}),               // 200
                         application("Toolbox", "/apps/toolbox.desktop", {"setup tool"}),              // 20
                         application("Installer", "/apps/installer.desktop", {"Tools", "SETUP"}),      // 30
                         application("Viewer", "/apps/viewer.desktop", {"image", "se tup"})});
    // "Viewer" is absent because "se tup" does not contain the query; the three keyword hits (30,
    // 20, 10) rank below the weakest name match (70).
    EXPECT_THAT(names_of(results),
                ElementsAre("Setup Wizard", "old setup notes.txt", "Installer", "Toolbox", "Helper"));
    // What the page receives of an application found by a keyword is its usual record.
    EXPECT_EQ(to_json(results[2]).dump(),
              R"({"id":"/apps/installer.desktop","name":"Installer","path":"/apps/installer.desktop",)"
              R"("category":"Application","icon":")" +
                  kRocket + R"(","size_str":null})");
}

// The excluded names are matched whole and regardless of case ("TARGET" as a folder, "Target" as a
// file), and any name starting with a dot is dropped; a name that merely contains one, such as "my
// target.txt", is kept.
TEST_F(SearchServiceTest, ExcludedNamesAreNeverReturnedNorEntered) {
    file("Documents/keep/match.txt");
    for (const char* hidden :
         {"Documents/.git/match.txt", "Documents/app/node_modules/match.txt", "Documents/app/TARGET/match.txt",
          "Downloads/Temp/match.txt", "Desktop/AppData/Local/match.txt", "Desktop/$Recycle.Bin/match.txt",
          "Documents/.match"}) {
        file(hidden);
    }
    file("Documents/.gitignore");
    file("Documents/Target");
    file("Documents/my target.txt");

    EXPECT_THAT(names_of(search("match")), ElementsAre("match.txt"));
    EXPECT_THAT(names_of(search("target")), ElementsAre("my target.txt"));
    EXPECT_THAT(search("gitignore"), IsEmpty());
}

// Counting from the root, a=1, b=2, c=3, so "deep folder" and "deep file.txt" sit at depth four
// and are listed, while anything inside "deep folder" or "d" would be depth five.
TEST_F(SearchServiceTest, WalkStopsAtDepthFour) {
    folder("Documents/a/b/c/deep folder");
    file("Documents/a/b/c/deep folder/deep inside.txt");
    file("Documents/a/b/c/deep file.txt");
    file("Documents/a/b/c/d/deep five.txt");
    EXPECT_THAT(names_of(search("deep")), UnorderedElementsAre("deep folder", "deep file.txt"));
}

// "linked inside.txt" is absent because the link under Desktop is not followed; Videos is itself a
// link, and its contents are reported under the root's own path.
TEST_F(SearchServiceTest, LinksBelowARootAreListedButNotEnteredWhileALinkedRootIsFollowed) {
    file("elsewhere/linked inside.txt", 5);
    make_folder_link(at("elsewhere"), at("Desktop/linked folder"));
    fs::remove(home() / "Videos");
    file("real videos/linked video.mp4", 10);
    make_folder_link(at("real videos"), home() / "Videos");

    const auto found = by_name(search("linked"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("linked folder").category, "Folder");
    EXPECT_EQ(found.at("linked folder").size_str, std::nullopt);
    EXPECT_EQ(found.at("linked video.mp4").path, at("Videos/linked video.mp4").string());
    EXPECT_EQ(found.at("linked video.mp4").size_str, "10 B");
}

// Wine shows a link to a file as the file itself and hides a broken one: these run on Linux.
#ifndef _WIN32
TEST_F(SearchServiceTest, LinksToFilesAreListedWithoutALength) {
    file("elsewhere/linked inside.txt", 5);
    fs::create_symlink(at("elsewhere/linked inside.txt"), at("Desktop/linked file.txt"));
    fs::create_symlink(at("nowhere.pdf"), at("Desktop/linked broken.pdf"));

    const auto found = by_name(search("linked"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("linked file.txt").category, "Document");
    EXPECT_EQ(found.at("linked file.txt").size_str, std::nullopt);  // the length is the target's
    EXPECT_EQ(found.at("linked broken.pdf").category, "Document");
    EXPECT_EQ(found.at("linked broken.pdf").size_str, std::nullopt);
}
#endif

#ifndef _WIN32  // Windows names are UTF-16: the Windows tests give their unpaired surrogates
// The folder name holds a byte that is not valid UTF-8, so it cannot match "bad", but the walk
// still enters it and finds the file inside.
TEST_F(SearchServiceTest, NamesThatAreNotUtf8NeverMatchButTheirFoldersAreSearched) {
    const fs::path inner = file("Documents/bad \xFF folder/bad inner.txt");
    const auto results = search("bad");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].path, inner.string());
}
#endif

// When a file on disk has the same path as a catalogue entry, only the catalogue record is
// returned; a ".lnk" file found by the walk is an application with a file's size.
TEST_F(SearchServiceTest, DuplicatePathsKeepTheApplication) {
    const std::string editor = file("Desktop/Editor.lnk").string();
    file("Desktop/Viewer.lnk");
    const std::vector<SearchResult> catalogue{application("Editor", editor), application("Viewer", "/menu/Viewer.lnk")};

    const auto editors = search("editor", catalogue);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0], application("Editor", editor));

    // Listed by the catalogue with another path: the desktop file is a second result.
    const auto viewers = search("viewer", catalogue);
    ASSERT_EQ(viewers.size(), 2u);
    EXPECT_EQ(viewers[0].path, "/menu/Viewer.lnk");
    EXPECT_EQ(viewers[1].name, "Viewer.lnk");
    EXPECT_EQ(viewers[1].category, "Application");
    EXPECT_EQ(viewers[1].size_str, "0 B");
}

// With 3000 extra files Desktop is the slowest walk, and three runs make it less likely that the
// order comes out right by chance.
TEST_F(SearchServiceTest, MergesRootsInTheirOrderWhicheverFinishesFirst) {
    // Desktop takes longest to walk, so its walk is likely to end last.
    for (int i = 0; i < 3000; ++i) file("Desktop/filler " + std::to_string(i));
    for (const char* root : {"Desktop", "Downloads", "Documents", "Pictures", "Videos"}) {
        file(fs::path(root) / ("order " + std::string(root)));
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THAT(names_of(search("order")), ElementsAre("order Desktop", "order Downloads", "order Documents",
                                                           "order Pictures", "order Videos"));
    }
}

// Results beyond fifteen are dropped in the order they were found, so the expected names follow
// the system's listing order of Downloads rather than a sorted one.
TEST_F(SearchServiceTest, KeepsTheFirstFifteenInWalkOrder) {
    file("Desktop/item first");
    for (int i = 1; i <= 20; ++i) file("Downloads/item " + std::to_string(i));
    std::vector<std::string> expected{"item first"};
    for (const auto& entry : fs::directory_iterator(home() / "Downloads")) {  // the listing order
        if (expected.size() < 15) expected.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names_of(search("item")), ElementsAreArray(expected));
}

// The scan blocks on `gate` until `opener` opens it, and the destructor opens it too, so the scan
// thread is never left waiting if an assertion ends the test early.
TEST_F(SearchServiceTest, ApplicationsAppearOnlyOnceTheScanHasPublished) {
    file("Desktop/editor notes.txt");
    auto gate = std::make_shared<std::latch>(1);
    struct Opener {
        std::shared_ptr<std::latch> gate;
        bool opened = false;
        void open() {
            if (!std::exchange(opened, true)) gate->count_down();
        }
        ~Opener() { open(); }
    } opener{gate};

    SearchService service(m_folders, [gate] {
        gate->wait();
        return std::vector<SearchResult>{application("Editor", "/menu/editor.desktop")};
    });
    // While the first scan is still held, a search does not wait for it and returns the files
    // alone.
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("editor notes.txt"));

    opener.open();
    service.wait_for_catalogue();
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("Editor", "editor notes.txt"));
}

// The first scan publishes one entry, the second signals `started` and then waits on `gate`, and
// any later scan throws.
TEST_F(SearchServiceTest, RescansReplaceTheListInOneStepAndAFailedOneKeepsIt) {
    auto started = std::make_shared<std::latch>(1);
    auto gate = std::make_shared<std::latch>(1);
    struct Opener {  // never leaves the scan thread waiting, whatever the test does
        std::shared_ptr<std::latch> gate;
        bool opened = false;
        void open() {
            if (!std::exchange(opened, true)) gate->count_down();
        }
        ~Opener() { open(); }
    } opener{gate};
    auto scans = std::make_shared<std::atomic<int>>(0);

    SearchService service(m_folders, [scans, started, gate] {
        switch ((*scans)++) {
            case 0: return std::vector<SearchResult>{application("Editor Old", "/menu/old.desktop")};
            case 1:
                started->count_down();
                gate->wait();
                return std::vector<SearchResult>{application("Editor New", "/menu/new.desktop"),
                                                 application("Editor Two", "/menu/two.desktop")};
            default: throw std::runtime_error("the folders went away");
        }
    });
    service.wait_for_catalogue();
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("Editor Old"));

    service.rescan_catalogue();
    // Until the second scan returns, searches see the whole old list rather than part of the new
    // one.
    started->wait();  // the rescan runs: searches still see the old list, whole
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("Editor Old"));
    opener.open();
    service.wait_for_catalogue();
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("Editor New", "Editor Two"));

    service.rescan_catalogue();
    service.wait_for_catalogue();
    // The third scan did run and threw, and the list it would have replaced is still in place.
    EXPECT_EQ(scans->load(), 3);
    EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("Editor New", "Editor Two"));
}

// Neither a missing scan function nor a throwing one stops wait_for_catalogue from returning, and
// the file search works the same either way.
TEST_F(SearchServiceTest, WithoutACatalogueFilesAreStillFound) {
    file("Desktop/editor notes.txt");
    const SearchService::CatalogueScan scans[] = {
        nullptr,
        []() -> std::vector<SearchResult> { throw std::runtime_error("no start menu"); },
    };
    for (const auto& scan : scans) {
        SearchService service(m_folders, scan);
        service.wait_for_catalogue();
        EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("editor notes.txt"));
        service.rescan_catalogue();  // a change reported to a catalogue that cannot scan
        service.wait_for_catalogue();
        EXPECT_THAT(names_of(service.search_computer("editor")), ElementsAre("editor notes.txt"));
    }
}

}  // namespace
}  // namespace zoralt
