// The real launcher in a private headless sway: a copy made in a native Wayland program is
// recorded while a native Wayland window has the focus, when XWayland programs are kept from the
// clipboard.
#include <gtest/gtest.h>

#include "e2e/desktop_session.h"
#include "support/files.h"
#include "support/json.h"
#include "support/sway_session.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt::testing {
namespace {

// The app_id of the focused window in sway's tree, if any.
std::optional<std::string> focused_app(const Json& node) {
    if (node.value("focused", false))
        return node.value("app_id", Json()).is_string() ? node["app_id"].get<std::string>() : "";
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const auto& child : node[children])
                if (auto found = focused_app(child)) return found;
    return std::nullopt;
}

class WaylandClipboardE2eTest : public SwaySessionTest {
protected:
    std::map<std::string, std::string> launcher_env() const {
        // The launcher finds its instance socket in the test home's runtime folder, and the
        // compositor by the full path of its socket.
        return {{"DISPLAY", sway().x_display()},
                {"WAYLAND_DISPLAY", (sway().runtime_dir() / sway().wayland_display()).string()},
                {"ZORALT_READY_FILE", ready_file().string()}};
    }
    std::filesystem::path ready_file() const { return m_home.home() / "ready"; }
    std::filesystem::path stderr_file() const { return m_home.home() / "stderr.txt"; }

    std::vector<std::string> history() const {
        const auto answer = run_program({ZORALT_CALL_PATH, "get_clipboard_history"}, {}, 30s);
        std::vector<std::string> contents;
        if (answer.code != 0) return contents;
        for (const auto& entry : Json::parse(answer.out)) contents.push_back(entry.at("content").get<std::string>());
        return contents;
    }

    TempHome m_home;
};

TEST_F(WaylandClipboardE2eTest, NativeCopyIsRecordedWhileANativeWindowHasTheFocus) {
    ChildProcess launcher(launcher_command({"--minimized"}), whole_tree(launcher_env(), stderr_file()));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 60s))
        << "the page never became ready; stderr:\n"
        << read_file(stderr_file()).value_or("");

    ChildProcess window({ZORALT_WAYLAND_WINDOW_PATH}, sway().client_options());
    ASSERT_TRUE(eventually([&] {
        const auto tree = sway().swaymsg({"-t", "get_tree"});
        return tree && focused_app(Json::parse(*tree)) == "wayland_window";
    })) << "the native window did not get the focus";

    ChildProcess copier({"wl-copy", "--foreground", "copied in a native program"}, sway().client_options());
    EXPECT_TRUE(eventually(
        [&] {
            const auto contents = history();
            return !contents.empty() && contents.front() == "copied in a native program";
        },
        15s))
        << "stderr:\n"
        << read_file(stderr_file()).value_or("");
}

}  // namespace
}  // namespace zoralt::testing
