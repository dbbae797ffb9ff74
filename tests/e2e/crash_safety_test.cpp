// The real launcher killed at random moments while texts are copied and snippets saved: after
// every kill the files load strictly, nothing the launcher had recorded or answered is lost, and
// the next start loads what the kill left and clears the temporary files it cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "e2e/page_fixture.h"
#include "model/package_info.h"
#include "model/record_json.h"
#include "support/strict_json.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace zoralt::testing {
namespace {

// zoralt-call with this process's environment: it hands the command to the running launcher.
ProgramRun zoralt_call(std::vector<std::string> args) {
    args.insert(args.begin(), ZORALT_CALL_PATH);
    return run_program(args, {}, 60s);
}

// Copied texts are numbered; the padding makes each write of the history take a while.
std::string copied_text(int number) {
    std::ostringstream text;
    text << "copy " << std::setw(6) << std::setfill('0') << number << '\n';
    for (int line = 0; line < 40; ++line) text << "padding line " << line << " of a copied text\n";
    return text.str();
}

int copy_number(const std::string& content) {
    if (!content.starts_with("copy ") || content.size() < 11) return -1;
    return std::stoi(content.substr(5, 6));
}

std::string snippet_trigger(int number) { return "!k" + std::to_string(number); }

bool is_temporary(const std::string& name) { return name.starts_with('.') && name.ends_with(".tmp"); }

class CrashSafetyTest : public XvfbTest {
protected:
    static constexpr int kRounds = 6;

    void TearDown() override {
        stop_streams();
        m_launcher.reset();
    }

    std::filesystem::path data_folder() const { return m_home.data_home() / kPackage.identifier; }
    std::filesystem::path ready_file() const { return m_home.home() / "ready"; }
    std::filesystem::path stderr_file(int round) const {
        return m_home.home() / ("stderr-" + std::to_string(round) + ".txt");
    }

    std::set<std::string> temporaries() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(data_folder(), error))
            if (is_temporary(entry.path().filename())) names.insert(entry.path().filename());
        return names;
    }

    /// Starts the launcher on the data folder as the last kill left it and checks that it loaded it.
    void start_launcher(int round) {
        const auto left_behind = temporaries();
        std::filesystem::remove(ready_file());
        m_launcher = std::make_unique<ChildProcess>(
            launcher_command({"--minimized"}),
            whole_tree({{"DISPLAY", xvfb().display_name()}, {"ZORALT_READY_FILE", ready_file().string()}},
                       stderr_file(round)));
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 60s))
            << "the launcher did not start on what the last kill left; stderr:\n"
            << read_text(stderr_file(round));
        for (const auto& name : temporaries())
            EXPECT_FALSE(left_behind.contains(name)) << name << " is still there after the start";

        // What the launcher answers is exactly what the files hold.
        const auto history = zoralt_call({"get_clipboard_history"});
        ASSERT_EQ(history.code, 0) << history.out;
        EXPECT_EQ(Json::parse(history.out), stored("zor_clipboard.json").value_or(Json::array()));
        if (const auto snippets = stored("zor_snippets.json")) {
            const auto answered = zoralt_call({"get_snippets"});
            ASSERT_EQ(answered.code, 0) << answered.out;
            EXPECT_EQ(Json::parse(answered.out), *snippets);
        }
    }

    /// A file of the data folder, parsed strictly; fails the test when it is there but invalid.
    std::optional<Json> stored(const std::string& name) const {
        const auto text = read_file(data_folder() / name);
        if (!text) return std::nullopt;
        auto document = parse_strict_json(*text);
        EXPECT_TRUE(document.has_value()) << name << " is not valid JSON:\n" << text->substr(0, 400);
        return document;
    }

    void start_streams(std::mt19937& random) {
        m_stop = false;
        const auto seed = random();
        // Another program takes the clipboard every 50 to 100 ms with the next numbered text.
        m_threads.emplace_back([this, seed] {
            std::mt19937 pace(seed);
            std::vector<std::unique_ptr<ChildProcess>> copiers;
            while (!m_stop) {
                const int number = m_next_copy++;
                const auto file = m_home.home() / ("copy-" + std::to_string(number) + ".txt");
                write_text_file(file, copied_text(number));
                copiers.push_back(std::make_unique<ChildProcess>(
                    std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + xvfb().display_name(), "xclip", "-quiet",
                                             "-selection", "clipboard", "-i", file.string()}));
                std::erase_if(copiers, [](auto& copier) { return copier->exited(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + pace() % 51));
            }
            // Ending the last owner empties the clipboard: the next start has nothing to record.
        });
        // What the launcher holds, as often as zoralt-call can ask.
        m_threads.emplace_back([this] {
            while (!m_stop) {
                const auto answer = zoralt_call({"get_clipboard_history"});
                std::this_thread::sleep_for(20ms);
                if (answer.code != 0) continue;
                std::vector<int> numbers;
                for (const auto& entry : Json::parse(answer.out))
                    numbers.push_back(copy_number(entry.at("content").get<std::string>()));
                std::lock_guard guard(m_lock);
                m_last_seen_history = std::move(numbers);
            }
        });
        // Snippet saves, one after the other; a save counts once its answer has come.
        m_threads.emplace_back([this, seed] {
            std::mt19937 pace(seed + 1);
            while (!m_stop) {
                const int number = m_next_snippet++;
                Json snippet = {{"id", ""},
                                {"trigger", snippet_trigger(number)},
                                {"title", "Snippet"},
                                {"content", "x"},
                                {"created_at", 0}};
                const auto answer = zoralt_call({"save_snippet", to_compact_json(Json{{"snippet", snippet}})});
                if (answer.code == 0 && answer.out == "null\n") {
                    std::lock_guard guard(m_lock);
                    m_answered_snippets.insert(number);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + pace() % 61));
            }
        });
    }

    void stop_streams() {
        m_stop = true;
        for (auto& thread : m_threads) thread.join();
        m_threads.clear();
    }

    /// The files as the kill left them, against what the launcher had shown and answered.
    void check_files_after_kill() {
        std::lock_guard guard(m_lock);
        const auto history_file = stored("zor_clipboard.json");
        if (!m_last_seen_history.empty()) {
            ASSERT_TRUE(history_file.has_value()) << "the history file is gone";
        }
        std::vector<int> stored_numbers;
        if (history_file) {
            const auto items = clipboard_items_from_json(*history_file);
            ASSERT_TRUE(items.has_value()) << "the history file does not load";
            for (const auto& item : *items) stored_numbers.push_back(copy_number(item.content));
        }
        for (std::size_t i = 1; i < stored_numbers.size(); ++i)
            EXPECT_GT(stored_numbers[i - 1], stored_numbers[i]) << "the history is out of order";
        // Entries recorded after the last look may be there too, newest first; everything seen
        // before must follow them, in order, up to the cap.
        if (!m_last_seen_history.empty()) {
            const auto first_seen = std::find(stored_numbers.begin(), stored_numbers.end(), m_last_seen_history[0]);
            ASSERT_TRUE(first_seen != stored_numbers.end())
                << "copy " << m_last_seen_history[0] << ", which the launcher had shown, is lost";
            const auto newer = static_cast<std::size_t>(first_seen - stored_numbers.begin());
            std::vector<int> expected(m_last_seen_history.begin(),
                                      m_last_seen_history.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                        m_last_seen_history.size(), 100 - newer)));
            EXPECT_EQ(std::vector<int>(first_seen, stored_numbers.end()), expected);
        }

        const auto snippet_file = stored("zor_snippets.json");
        if (!m_answered_snippets.empty()) {
            ASSERT_TRUE(snippet_file.has_value()) << "the snippet file is gone";
        }
        if (snippet_file) {
            const auto snippets = snippets_from_json(*snippet_file);
            ASSERT_TRUE(snippets.has_value()) << "the snippet file does not load";
            std::set<std::string> triggers;
            for (const auto& snippet : *snippets) triggers.insert(snippet.trigger);
            for (const int number : m_answered_snippets)
                EXPECT_TRUE(triggers.contains(snippet_trigger(number)))
                    << "the answered save of " << snippet_trigger(number) << " is lost";
        }
    }

    TempHome m_home;
    std::unique_ptr<ChildProcess> m_launcher;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_next_copy = 1;
    std::atomic<int> m_next_snippet = 1;
    std::mutex m_lock;
    std::vector<int> m_last_seen_history;  // copy numbers, newest first
    std::set<int> m_answered_snippets;
};

TEST_F(CrashSafetyTest, KilledAtRandomMomentsItLosesNothingItHadRecordedOrAnswered) {
    const auto seed = test_seed();
    std::mt19937 random(seed);
    // A write cut short by an earlier kill, as the first start finds it.
    write_text_file(data_folder() / ".zor_clipboard.json.0123456789abcdef.tmp", "[\n  {\n    \"id\": \"cut");

    int kills_that_left_a_temporary = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        start_launcher(round);
        if (HasFatalFailure()) return;
        start_streams(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(400 + random() % 2100));
        ASSERT_GT(m_launcher->pid(), 0);
        // No new call after the kill: one that found no launcher would run in this folder itself.
        m_stop = true;
        ASSERT_EQ(::kill(m_launcher->pid(), SIGKILL), 0);
        stop_streams();
        ASSERT_TRUE(m_launcher->wait_exit(30s).has_value()) << "the killed launcher's tree did not end";
        m_launcher.reset();
        if (!temporaries().empty()) ++kills_that_left_a_temporary;
        check_files_after_kill();
        if (HasFatalFailure()) return;
    }
    start_launcher(kRounds);
    RecordProperty("kills_that_left_a_temporary", kills_that_left_a_temporary);

    // The streams did their part: copies were recorded and saves answered across the rounds.
    std::lock_guard guard(m_lock);
    EXPECT_FALSE(m_last_seen_history.empty());
    EXPECT_FALSE(m_answered_snippets.empty());
    RecordProperty("copies_recorded", static_cast<int>(m_last_seen_history.size()));
    RecordProperty("snippet_saves_answered", static_cast<int>(m_answered_snippets.size()));
}

}  // namespace
}  // namespace zoralt::testing
