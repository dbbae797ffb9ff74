// The launcher page in the real program: real key presses on a private X server, the page read
// through WebKitWebDriver, files in a temporary home and a process the test started itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "e2e/desktop_session.h"
#include "e2e/webdriver_client.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

extern char** environ;

namespace zoralt::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 680;
constexpr int kHeight = 450;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A program of the test's own, ended and reaped when the test is done with it.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ) != 0) m_pid = -1;
    }
    ~ChildProcess() {
        if (m_pid > 0 && !exited()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    /// Whether it has ended (it is reaped then), and how: the signal that ended it, if any.
    bool exited() {
        if (m_status) return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return m_status.has_value();
    }
    std::optional<int> end_signal() const {
        return m_status && WIFSIGNALED(*m_status) ? std::optional<int>(WTERMSIG(*m_status)) : std::nullopt;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

/// One result row as the page shows it.
struct Row {
    std::string title;
    std::string category;
    std::string size;
    bool selected = false;
};

class PageTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_x = std::make_unique<XClient>(xvfb().display_name());
        record_opened_files();
        write_text_file(m_home.data_home() / "app.kelvane.zoralt" / "zor_config.json",
                        "{\n  \"shortcut\": \"Alt+Space\",\n  \"hide_on_blur\": false,\n  \"theme\": \"system\",\n"
                        "  \"autostart\": false\n}");

        const int port = free_loopback_port();
        std::map<std::string, std::string> env = {{"DISPLAY", xvfb().display_name()},
                                                  {"ZORALT_READY_FILE", ready_file().string()},
                                                  // the driver reads proxy settings; their schemas are system data
                                                  {"GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas"}};
        m_driver = std::make_unique<ProcessTree>(std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(port)},
                                                 env, m_home.home() / "driver.txt");
        ASSERT_TRUE(eventually([&] { return webdriver_request(port, "GET", "/status", nullptr, 2s).ok(); }));
        auto session = WebDriverSession::open(port, launcher_command({}).front(), Json::array({"--automation"}));
        ASSERT_TRUE(session.ok()) << session.error() << read_text(m_home.home() / "driver.txt");
        m_session.emplace(std::move(session.value()));
        ASSERT_TRUE(eventually([&] { return fs::exists(ready_file()); }, 30s));
        std::optional<unsigned long> window;
        ASSERT_TRUE(eventually([&] { return (window = m_x->find_window("Zoralt", kWidth, kHeight)).has_value(); }));
        m_window = *window;
        ASSERT_TRUE(eventually([&] { return m_x->is_viewable(m_window) && m_x->has_focus(m_window); }));
        // The pointer stays off the window, or the row under it would take the selection.
        ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
        ASSERT_TRUE(eventually([&] { return field_has_focus(); }));
    }

    void TearDown() override {
        if (m_session) m_session->close();
        m_session.reset();
        m_driver.reset();
        m_x.reset();
    }

    /// The temporary desktop opens text files with a program that writes down what it was given.
    void record_opened_files() {
        const auto recorder = m_home.home() / "bin" / "record-arguments";
        write_text_file(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened_record().string() + "'\n");
        fs::permissions(recorder, fs::perms::owner_all);
        write_text_file(m_home.data_home() / "applications" / "zoralt-test-files.desktop",
                        "[Desktop Entry]\nType=Application\nName=Files\nExec=" + recorder.string() +
                            " %F\nMimeType=text/plain;\n");
        write_text_file(m_home.config_home() / "mimeapps.list",
                        "[Default Applications]\ntext/plain=zoralt-test-files.desktop\n");
    }

    fs::path ready_file() const { return m_home.home() / "ready"; }
    fs::path opened_record() const { return m_home.home() / "opened.txt"; }

    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run_program(args, {{"DISPLAY", xvfb().display_name()}});
    }
    void type(const std::string& text) { ASSERT_EQ(xdotool({"type", "--delay", "25", text}), 0); }
    void press(const std::string& keys) { ASSERT_EQ(xdotool({"key", keys}), 0); }

    Json run(const std::string& script) {
        auto value = m_session->execute(script);
        return value.ok() ? value.value() : Json("error: " + value.error());
    }

    bool field_has_focus() { return run("return document.activeElement?.className === 'search-field';") == true; }
    std::string query() { return run("return document.querySelector('.search-field').value;").dump(); }
    std::string placeholder() { return run("return document.querySelector('.search-field').placeholder;").dump(); }

    std::vector<Row> rows() {
        const Json found = run(R"(
            return Array.from(document.querySelectorAll('.search-item-row'), (row) => ({
              title: row.querySelector('.item-title')?.textContent ?? '',
              category: row.querySelector('.category-pill')?.textContent ?? '',
              size: row.querySelector('.size-badge')?.textContent ?? '',
              selected: row.classList.contains('selected'),
            }));)");
        std::vector<Row> result;
        if (!found.is_array()) return result;
        for (const auto& row : found)
            result.push_back({row["title"], row["category"], row["size"], row["selected"].get<bool>()});
        return result;
    }

    std::vector<std::string> titles() {
        std::vector<std::string> result;
        for (const auto& row : rows()) result.push_back(row.title);
        return result;
    }

    /// The CLIPBOARD selection's text as another program reads it.
    std::string clipboard_text() {
        const auto out = m_home.home() / "clipboard.txt";
        std::filesystem::remove(out);
        const int code = run_program({"sh", "-c", "xclip -o -selection clipboard > \"$0\"", out.string()},
                                     {{"DISPLAY", xvfb().display_name()}}, 5s);
        return code == 0 ? read_text(out) : "(xclip failed)";
    }

    std::optional<Row> selected_row() {
        for (auto& row : rows())
            if (row.selected) return row;
        return std::nullopt;
    }

    bool has_row(const std::string& title) {
        for (const auto& row : rows())
            if (row.title == title) return true;
        return false;
    }

    TempHome m_home;
    std::unique_ptr<XClient> m_x;
    std::unique_ptr<ProcessTree> m_driver;
    std::optional<WebDriverSession> m_session;
    unsigned long m_window = 0;
};

TEST_F(PageTest, TypingFindsAFileAndEnterOpensItAndHidesTheWindow) {
    const auto report = m_home.home() / "Documents" / "report.txt";
    write_text_file(report, std::string(2048, 'x'));

    type("report");
    ASSERT_TRUE(eventually([&] { return has_row("report.txt"); })) << query();
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "report.txt"; }));
    EXPECT_EQ(selected->category, "Document");
    EXPECT_EQ(selected->size, "2.0 KB");

    press("Return");
    EXPECT_TRUE(eventually([&] { return read_text(opened_record()) == report.string() + "\n"; }))
        << read_text(opened_record());
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
}

TEST_F(PageTest, KillListsAProcessTheTestStartedAndEndsItLeavingTheWindowOpen) {
    // A name of its own, so that no other process matches the filter, and free of power words
    // ("sleep", "lock", …): the row Enter acts on must be this process.
    const auto program = m_home.home() / "bin" / "zoraltidler";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    ChildProcess sleeper({program.string(), "300"});
    ASSERT_GT(sleeper.pid(), 0);

    type("kill zoraltidle");
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "zoraltidler"; }))
        << rows().size();
    EXPECT_EQ(selected->category, "Process");

    press("Return");
    ASSERT_TRUE(eventually([&] { return sleeper.exited(); }));
    EXPECT_EQ(sleeper.end_signal(), std::optional<int>(SIGKILL));
    // The list is asked for again with the same filter, and the window stays.
    EXPECT_TRUE(eventually([&] { return !has_row("zoraltidler"); }));
    EXPECT_TRUE(m_x->is_viewable(m_window));
    EXPECT_EQ(query(), "\"kill zoraltidle\"");
}

TEST_F(PageTest, TabCyclesTheModesAndEscapeWalksBackToHiding) {
    const std::string search = "\"Zoralt (files, apps, math, !snippets)...\"";
    const std::string clipboard = "\"Search clipboard history...\"";
    const std::string snippets = "\"Search snippets by name or !trigger...\"";

    type("abc");
    ASSERT_TRUE(eventually([&] { return query() == "\"abc\""; }));
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == clipboard; })) << placeholder();
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == snippets; })) << placeholder();
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == search; })) << placeholder();
    EXPECT_EQ(query(), "\"abc\"") << "the query is each mode's filter";
    EXPECT_TRUE(field_has_focus());

    press("Tab");
    ASSERT_TRUE(eventually([&] { return placeholder() == clipboard; }));
    press("Escape");
    EXPECT_TRUE(eventually([&] { return query() == "\"\""; }));
    EXPECT_EQ(placeholder(), clipboard);
    press("Escape");
    EXPECT_TRUE(eventually([&] { return placeholder() == search; }));
    EXPECT_TRUE(m_x->is_viewable(m_window));
    press("Escape");
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
}

TEST_F(PageTest, InstantActionsAnswerAsYouTypeAndEnterCopiesTheValueShown) {
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"2^10", "1024"},
        {"coral", "HEX: #FF7F50"},
        {"1700000000", "ISO-8601: 2023-11-14T22:13:20.000Z"},
        {"case hello world", "snake_case: hello_world"},
        {"www.example.com", "Open https://www.example.com"},
    };
    for (const auto& [query, title] : answers) {
        press("ctrl+a");
        type(query);
        EXPECT_TRUE(eventually([&, title = title] {
            const auto shown = titles();
            return std::find(shown.begin(), shown.end(), title) != shown.end();
        })) << query;
    }

    press("ctrl+a");
    type("2^10");
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "1024"; }));
    press("Return");
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
    EXPECT_TRUE(eventually([&] { return clipboard_text() == "1024"; })) << clipboard_text();

    // A fresh identifier on every list: the one shown is the one copied.
    press("alt+space");
    ASSERT_TRUE(eventually([&] { return m_x->is_viewable(m_window) && query() == "\"\""; }));
    type("uuid");
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title.starts_with("UUID v4: "); }));
    const std::string uuid = selected->title.substr(std::string("UUID v4: ").size());
    press("Return");
    EXPECT_TRUE(eventually([&] { return clipboard_text() == uuid; })) << clipboard_text() << " vs " << uuid;
}

}  // namespace
}  // namespace zoralt::testing
