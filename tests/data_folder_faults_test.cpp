// The data folder on a full disk and on a read-only file system, and what a killed write leaves
// there. Every command that writes answers the system's reason when the write fails, the files
// keep their last good content, what the backend shows is what the next start would load, and
// the first save after the fault is mended works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "app/backend.h"
#include "model/package_info.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/make_fake_platform.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

using testing::TempDir;
using testing::TempHome;
using testing::write_text_file;

// A tmpfs over `mount_point`, in a mount namespace of its own that a child process holds and
// nothing else uses. This process reaches the tmpfs through /proc/<child>/root; when the child
// goes, so does the mount, however the test ends.
class PrivateTmpfs {
public:
    PrivateTmpfs(const std::filesystem::path& mount_point, std::size_t size_bytes) : m_mount_point(mount_point) {
        std::filesystem::create_directories(mount_point);
        // Everything the child needs is made before the fork: after it, only system calls.
        const std::string target = mount_point.string();
        const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0700";
        int to_child[2];
        int from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child < 0) throw std::runtime_error("fork failed");
        if (m_child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
            int error = 0;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
                error = errno;
            (void)!::write(from_child[1], &error, sizeof error);
            if (error != 0) ::_exit(1);
            // 'r' makes the tmpfs read-only, 'w' writable again; each gets the errno as its answer.
            char command = 0;
            while (::read(to_child[0], &command, 1) == 1) {
                const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (command == 'r' ? MS_RDONLY : 0);
                error = ::mount("tmpfs", target.c_str(), "tmpfs", flags, options.c_str()) == 0 ? 0 : errno;
                (void)!::write(from_child[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        m_commands = to_child[1];
        m_answers = from_child[0];
        int error = 0;
        if (::read(m_answers, &error, sizeof error) != sizeof error) error = ECHILD;
        if (error != 0) m_failure = error;
    }

    ~PrivateTmpfs() {
        ::close(m_commands);
        ::close(m_answers);
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }

    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

    /// Zero when mounted, else the errno of the step that failed.
    int failure() const { return m_failure; }
    static bool not_permitted(int error) { return error == EPERM || error == EACCES; }

    /// The mounted folder, as this process names it.
    std::filesystem::path path() const {
        return std::filesystem::path("/proc") / std::to_string(m_child) / "root" / m_mount_point.relative_path();
    }

    /// Remounts read-only or writable; answers the errno, 0 on success.
    int set_read_only(bool read_only) {
        const char command = read_only ? 'r' : 'w';
        int error = ECHILD;
        if (::write(m_commands, &command, 1) != 1 || ::read(m_answers, &error, sizeof error) != sizeof error)
            return ECHILD;
        return error;
    }

private:
    std::filesystem::path m_mount_point;
    pid_t m_child = -1;
    int m_commands = -1;
    int m_answers = -1;
    int m_failure = 0;
};

// The backend on fake facilities over one data folder. A second one on the same folder is what
// the next start would load.
struct FolderBackend {
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::unique_ptr<Backend> backend;
    std::optional<ClipboardMonitorState> monitor;

    explicit FolderBackend(const std::filesystem::path& data_folder) {
        backend = std::make_unique<Backend>(make_fake_platform(data_folder).platform);
        monitor = backend->start_clipboard_service(clipboard, /*start_monitor=*/false).monitor_state();
    }

    Answer call(std::string_view command, std::string_view args = "{}") {
        return backend->dispatcher().handle(command, args);
    }

    /// The user copies `text` and the monitor's next cycle sees it.
    bool copy(std::string text) {
        clipboard->copy(std::move(text));
        return run_monitor_cycle(*monitor);
    }

    /// The array a listing command answers.
    Json list(std::string_view command) { return Json::parse(call(command).json); }

    /// What the page would be shown of everything stored in the folder.
    std::string shown() {
        return call("get_snippets").json + "\n" + call("get_clipboard_history").json + "\n" + call("get_config").json;
    }
};

std::string snippet_args(const std::string& id, const std::string& trigger, const std::string& content) {
    Json snippet = Json::object();
    snippet["id"] = id;
    snippet["trigger"] = trigger;
    snippet["title"] = "Title of " + trigger;
    snippet["content"] = content;
    snippet["created_at"] = 0;
    Json args = Json::object();
    args["snippet"] = std::move(snippet);
    return to_compact_json(args);
}

std::string config_args(const std::string& shortcut, const std::string& theme) {
    return R"({"newConfig":{"shortcut":")" + shortcut + R"(","hide_on_blur":false,"theme":")" + theme +
           R"(","autostart":false}})";
}

// A text of about `size` bytes whose first line names it.
std::string long_text(const std::string& name, std::size_t size) {
    std::string text = name + "\n";
    while (text.size() < size) text += "line of " + name + " that takes up room\n";
    return text;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

std::map<std::string, std::optional<std::string>> stored_files(const std::filesystem::path& folder) {
    std::map<std::string, std::optional<std::string>> files;
    for (const auto name : {kConfigFileName, kClipboardFileName, kSnippetsFileName})
        files[std::string(name)] = read_file(folder / name);
    return files;
}

// Writes `filler` until the file system has no block left, then gives back `leave` bytes.
void fill_up(const std::filesystem::path& filler, std::size_t leave) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string chunk(64 * 1024, 'f');
    off_t size = 0;
    for (;;) {
        const auto written = ::write(fd, chunk.data(), chunk.size());
        if (written > 0) size += written;
        if (written < 0) break;
    }
    EXPECT_EQ(errno, ENOSPC);
    const int truncated = ::ftruncate(fd, size - static_cast<off_t>(leave));
    ::close(fd);
    ASSERT_EQ(truncated, 0) << std::strerror(errno);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(filler.parent_path().c_str(), &info), 0);
    ASSERT_EQ(info.f_bavail * info.f_frsize, leave);
}

enum class Fault { FullDisk, ReadOnly };

void PrintTo(Fault fault, std::ostream* out) { *out << (fault == Fault::FullDisk ? "FullDisk" : "ReadOnly"); }

class MountedDataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tmpfs = std::make_unique<PrivateTmpfs>(m_home.data_home() / kPackage.identifier, 1024 * 1024);
        if (PrivateTmpfs::not_permitted(m_tmpfs->failure()))
            GTEST_SKIP() << "mounting a tmpfs in a mount namespace of our own is not permitted here: "
                         << std::strerror(m_tmpfs->failure());
        ASSERT_EQ(m_tmpfs->failure(), 0) << std::strerror(m_tmpfs->failure());
    }

    std::filesystem::path folder() const { return m_tmpfs->path(); }

    TempHome m_home;
    std::unique_ptr<PrivateTmpfs> m_tmpfs;
};

class DataFolderFaultTest : public MountedDataFolderTest, public ::testing::WithParamInterface<Fault> {
protected:
    void apply(Fault fault) {
        if (fault == Fault::FullDisk) {
            fill_up(folder() / "filler", 0);
        } else {
            ASSERT_EQ(m_tmpfs->set_read_only(true), 0);
        }
    }
    void mend(Fault fault) {
        if (fault == Fault::FullDisk) {
            ASSERT_TRUE(std::filesystem::remove(folder() / "filler"));
        } else {
            ASSERT_EQ(m_tmpfs->set_read_only(false), 0);
        }
    }
};

TEST_P(DataFolderFaultTest, FailedWritesAreAnsweredAndChangeNothingUntilTheFaultIsMended) {
    const Fault fault = GetParam();
    const std::string reason = fault == Fault::FullDisk ? "No space left on device" : "Read-only file system";
    FolderBackend launcher(folder());

    // Valid files first, each larger than a page so that no write fits in what a page leaves.
    ASSERT_EQ(launcher.call("save_snippet", snippet_args("", "!first", long_text("first", 8000))).json, "null");
    ASSERT_EQ(launcher.call("save_snippet", snippet_args("", "!second", long_text("second", 8000))).json, "null");
    for (const auto* name : {"copy one", "copy two", "copy three"}) ASSERT_TRUE(launcher.copy(long_text(name, 8000)));
    ASSERT_EQ(launcher.call("update_config", config_args("Control+K", "dark")).json, "null");
    const auto snippet_id = launcher.list("get_snippets").at(0).at("id").get<std::string>();
    const auto entry_id = launcher.list("get_clipboard_history").at(0).at("id").get<std::string>();
    const auto before = stored_files(folder());
    const auto shown_before = launcher.shown();
    ASSERT_EQ(FolderBackend(folder()).shown(), shown_before);

    ASSERT_NO_FATAL_FAILURE(apply(fault));
    const auto files_before = names_in(folder());
    const struct {
        const char* command;
        std::string args;
    } writes[] = {
        {"save_snippet", snippet_args("", "!new", "small")},
        {"save_snippet", snippet_args(snippet_id, "!first", "edited")},
        {"delete_snippet", R"({"id":")" + snippet_id + R"("})"},
        {"delete_clipboard_item", R"({"id":")" + entry_id + R"("})"},
        {"clear_clipboard_history", "{}"},
        {"update_config", config_args("Alt+Shift+K", "light")},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.command);
        EXPECT_EQ(launcher.call(write.command, write.args), (Answer{false, to_compact_json(Json(reason))}));
        EXPECT_EQ(stored_files(folder()), before);
        EXPECT_EQ(names_in(folder()), files_before) << "a temporary file stayed behind";
        EXPECT_EQ(launcher.shown(), shown_before) << "shown, but gone at the next start";
        EXPECT_EQ(FolderBackend(folder()).shown(), shown_before);
    }

    // A copy has nobody to be told: it stays in the history and reaches the file with the next
    // write that succeeds.
    EXPECT_TRUE(launcher.copy("copied while the folder failed"));
    EXPECT_EQ(stored_files(folder()), before);
    EXPECT_EQ(launcher.list("get_clipboard_history").at(0).at("content"), "copied while the folder failed");

    ASSERT_NO_FATAL_FAILURE(mend(fault));
    EXPECT_EQ(launcher.call("save_snippet", snippet_args("", "!after", "saved once mended")).json, "null");
    EXPECT_TRUE(launcher.copy("copied once mended"));
    FolderBackend restarted(folder());
    EXPECT_EQ(restarted.shown(), launcher.shown());
    const auto history = restarted.call("get_clipboard_history").json;
    EXPECT_LT(history.find("copied once mended"), history.find("copied while the folder failed"));
    EXPECT_LT(history.find("copied while the folder failed"), history.find("copy three"));
    EXPECT_NE(restarted.call("get_snippets").json.find("saved once mended"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, DataFolderFaultTest, ::testing::Values(Fault::FullDisk, Fault::ReadOnly),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// A write that runs out of room part-way, with less free space than the new file needs.
TEST_F(MountedDataFolderTest, AWriteThatRunsOutOfRoomPartWayKeepsTheOldFileAndSmallerSavesStillWork) {
    FolderBackend launcher(folder());
    ASSERT_EQ(launcher.call("save_snippet", snippet_args("", "!kept", "kept content")).json, "null");
    const auto before = read_file(folder() / kSnippetsFileName);
    ASSERT_NO_FATAL_FAILURE(fill_up(folder() / "filler", 16 * 1024));

    EXPECT_EQ(launcher.call("save_snippet", snippet_args("", "!big", long_text("big", 64 * 1024))).json,
              "\"No space left on device\"");
    EXPECT_EQ(read_file(folder() / kSnippetsFileName), before);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"filler", std::string(kSnippetsFileName)}));
    EXPECT_EQ(launcher.call("get_snippets").json, FolderBackend(folder()).call("get_snippets").json);

    EXPECT_EQ(launcher.call("save_snippet", snippet_args("", "!small", "fits")).json, "null");
    const auto reloaded = FolderBackend(folder()).call("get_snippets").json;
    EXPECT_EQ(launcher.call("get_snippets").json, reloaded);
    EXPECT_NE(reloaded.find("!small"), std::string::npos);
    EXPECT_NE(reloaded.find("!kept"), std::string::npos);
}

// What a write that was killed between its temporary file and the rename leaves behind.
TEST(DataFolderLeftovers, TemporariesOfKilledWritesGoAtTheNextStartAndNothingElseDoes) {
    TempDir dir;
    const auto folder = dir.path();
    const std::string good = R"([{"id":"a","content":"x","preview":"x","item_type":"Text","copied_at":1,)"
                             R"("char_count":1,"line_count":1}])";
    write_text_file(folder / kClipboardFileName, good);
    // Ours, and what versions before our prefix left for our own three files.
    const std::set<std::string> leftovers = {
        ".zoralt-zor_clipboard.json.09f86d081884c7d6.tmp", ".zoralt-zor_snippets.json.0000000000000000.tmp",
        ".zor_clipboard.json.9f86d081884c7d65.tmp", ".zor_snippets.json.0.tmp", ".zor_config.json.ab.tmp"};
    // Another program's temporaries keep their shape of old; and names that only look like ours.
    const std::set<std::string> others = {
        "zor_clipboard.json",          "notes.tmp", ".notes.txt.9f86d081884c7d65.tmp", ".zor_clipboard.json.tmp",
        ".zor_clipboard.json.xyz.tmp", "..tmp",     ".zor_clipboard.json.ABC.tmp",     ".zoralt-.0123456789abcdef.tmp",
        ".zoralt-notes.txt.12.tmp"};
    for (const auto& name : leftovers) write_text_file(folder / name, "[{\"id\":\"a\",\"con");
    for (const auto& name : others)
        if (!std::filesystem::exists(folder / name)) write_text_file(folder / name, "not ours");

    ClipboardService service(folder, nullptr);
    EXPECT_EQ(names_in(folder), others);
    EXPECT_EQ(service.history().items().size(), 1u);
    EXPECT_EQ(read_file(folder / kClipboardFileName), good);
}

}  // namespace
}  // namespace zoralt
