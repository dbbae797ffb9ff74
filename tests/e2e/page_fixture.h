// The launcher page in the real program, for end-to-end tests: the launcher started by
// WebKitWebDriver on a private X server in a temporary home, real key presses through xdotool,
// and the page read (and, where only a pointer could act, clicked) through the driver.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/desktop_session.h"
#include "e2e/webdriver_client.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

namespace zoralt::testing {

inline std::string read_text(const std::filesystem::path& path) { return read_file(path).value_or(""); }

/// One result row as the page shows it.
struct Row {
    std::string title;
    std::string category;
    std::string size;
    bool selected = false;
};

class PageTest : public XvfbTest {
protected:
    static constexpr int kWidth = 680;
    static constexpr int kHeight = 450;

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
                                                  {"ZORALT_TRACE_FILE", trace_file().string()},
                                                  // the driver reads proxy settings; their schemas are system data
                                                  {"GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas"}};
        m_driver = std::make_unique<ChildProcess>(
            std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(port)},
            whole_tree(env, m_home.home() / "driver.txt"));
        ASSERT_TRUE(eventually([&] { return webdriver_request(port, "GET", "/status", nullptr, 2s).ok(); }));
        auto session = WebDriverSession::open(port, m_program.value_or(launcher_command({}).front()).string(),
                                              Json::array({"--automation"}));
        ASSERT_TRUE(session.ok()) << session.error() << read_text(m_home.home() / "driver.txt");
        m_session.emplace(std::move(session.value()));
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 30s));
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
        m_copiers.clear();
        m_x.reset();
    }

    /// The temporary desktop opens text files with a program that writes down what it was given,
    /// and any setting meant only for the launcher's own web view that it inherited.
    void record_opened_files() {
        const auto recorder = m_home.home() / "bin" / "record-arguments";
        // The record is appended in one write, so that a test never reads the arguments without
        // the inherited settings that follow them.
        write_text_file(recorder,
                        "#!/bin/sh\nrecord=$(printf '%s\\n' \"$@\"; "
                        "for name in WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR WEBKIT_SKIA_ENABLE_CPU_RENDERING; do "
                        "printenv $name >/dev/null && echo \"inherited $name\"; done)\n"
                        "printf '%s\\n' \"$record\" >> '" +
                            opened_record().string() + "'\n");
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        write_text_file(
            m_home.data_home() / "applications" / "zoralt-test-files.desktop",
            "[Desktop Entry]\nType=Application\nName=Files\nExec=" + recorder.string() + " %F\nMimeType=text/plain;\n");
        write_text_file(m_home.config_home() / "mimeapps.list",
                        "[Default Applications]\ntext/plain=zoralt-test-files.desktop\n");
    }

    std::filesystem::path ready_file() const { return m_home.home() / "ready"; }
    /// Where the launcher notes what it decided against (refused navigations, kept focus).
    std::filesystem::path trace_file() const { return m_home.home() / "trace"; }
    std::filesystem::path opened_record() const { return m_home.home() / "opened.txt"; }

    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run_program(args, {{"DISPLAY", xvfb().display_name()}}).code;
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
        const auto read =
            run_program({"xclip", "-o", "-selection", "clipboard"}, {{"DISPLAY", xvfb().display_name()}}, 5s);
        return read.code == 0 ? read.out : "(xclip failed)";
    }

    /// Runs `script` with one argument; its answer.
    Json run_with(const std::string& script, const Json& argument) {
        auto value = m_session->execute(script, Json::array({argument}));
        return value.ok() ? value.value() : Json("error: " + value.error());
    }
    /// The texts of the elements `selector` finds, in order.
    std::vector<std::string> texts_of(const std::string& selector) {
        const Json found =
            run_with("return Array.from(document.querySelectorAll(arguments[0]), (e) => e.textContent);", selector);
        std::vector<std::string> result;
        if (found.is_array())
            for (const auto& text : found) result.push_back(text.get<std::string>());
        return result;
    }
    /// Clicks the first element `selector` finds, as a pointer would; whether there was one.
    bool click(const std::string& selector) {
        return run_with("const e = document.querySelector(arguments[0]); if (!e) return false; e.click(); return true;",
                        selector) == true;
    }
    /// Clicks the button whose text begins with `text`; whether there was one.
    bool click_button(const std::string& text) {
        return run_with(R"(
            const button = Array.from(document.querySelectorAll('button'))
              .find((b) => b.textContent.trim().startsWith(arguments[0]));
            if (!button) return false;
            button.click();
            return true;)",
                        text) == true;
    }

    /// Another program (xclip) takes the clipboard with `text`; it serves it until the test ends.
    void copy_elsewhere(const std::string& text) {
        const auto file = m_home.home() / ("copied-" + std::to_string(m_copiers.size()) + ".txt");
        write_text_file(file, text);
        m_copiers.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + xvfb().display_name(), "xclip", "-quiet",
                                     "-selection", "clipboard", "-i", file.string()}));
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
    /// The launcher to start, when not the build's own (set before SetUp()).
    std::optional<std::filesystem::path> m_program;
    std::unique_ptr<XClient> m_x;
    std::unique_ptr<ChildProcess> m_driver;
    std::optional<WebDriverSession> m_session;
    std::vector<std::unique_ptr<ChildProcess>> m_copiers;
    unsigned long m_window = 0;
};

}  // namespace zoralt::testing
