/*
 * Opens paths and links and shows paths in their folders on Windows. A path is turned into an
 * opening plan, which either starts Explorer with arguments or hands the path to the shell's
 * default action. Links skip the plan: they are checked by link_refusal and then go straight to
 * the shell. Before a reveal plan is made, the path is classed as an app id, a regular file or
 * anything else.
 */
#include "platform/windows/shell_opener.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <filesystem>
#include <variant>

#include "model/open_target.h"
#include "platform/windows/command_line.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_opening.h"

namespace zoralt {

namespace {

// Starts Explorer as the plan says, not waiting for it. Error text: the plan's prefix and why.
Status start_explorer(const ProgramStart& start) {
    const auto explorer = find_windows_program(start.program);
    // An Explorer that cannot be found is reported with the system's file-not-found text.
    if (!explorer) return fail(start.error_prefix + win32_error_text(ERROR_FILE_NOT_FOUND));
    // CreateProcessW may write into its command-line argument, so it gets a mutable buffer rather
    // than a const string.
    std::wstring command_line = to_wide(explorer_command_line(start.arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(explorer->c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return fail(start.error_prefix + last_win32_error_text());
    }
    // Both handles are closed at once. Explorer keeps running, and nothing waits on it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return ok_status();
}

// The shell's default action on `target`, waiting until the shell has handed it over. Error text:
// `prefix` and the system's reason.
Status shell_execute(const std::string& target, const std::string& prefix) {
    const std::wstring file = to_wide(target);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NO_UI keeps the shell from showing its own error dialogs. NOASYNC makes the call return only
    // once the shell has finished handing the target over.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return fail(prefix + last_win32_error_text());
    return ok_status();
}

Status carry_out(const OpenPlan& plan) {
    if (const auto* start = std::get_if<ProgramStart>(&plan)) return start_explorer(*start);
    // Any plan that is not a ProgramStart is read as ShellOpen. std::get throws if the variant
    // holds anything else.
    return shell_execute(std::get<ShellOpen>(plan).path, kFailedToOpenPath);
}

RevealedKind revealed_kind(const std::string& path) {
    if (is_app_id(path)) return RevealedKind::AppId;
    std::error_code error;
    const auto target = path_from_utf8(path);
    const auto status = std::filesystem::status(target, error);
    // status follows links, so is_symlink checks the path itself. A link to a file, a missing path
    // or a folder is classed as Other.
    if (error || !std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(target, error)) {
        return RevealedKind::Other;
    }
    return RevealedKind::RegularFile;
}

}  // namespace

Status ShellOpener::open_path(const std::string& path) { return carry_out(windows_open_path_plan(path)); }

Status ShellOpener::show_path_in_folder(const std::string& path) {
    return carry_out(windows_show_in_folder_plan(path, revealed_kind(path)));
}

Status ShellOpener::open_url(const std::string& url) {
    // A refused scheme fails with the link prefix and the refusal's reason, and the shell is never
    // called.
    if (const auto refusal = link_refusal(url)) return fail(kFailedToOpenLink + *refusal);
    return shell_execute(url, kFailedToOpenLink);
}

}  // namespace zoralt
