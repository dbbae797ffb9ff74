/*
 * Starts external programs with CreateProcessW after resolving a bare name to an executable in the
 * system folder, the Windows folder or an absolute PATH folder. find_windows_program does the
 * lookup. create_process is shared by both entry points: it builds the quoted command line and,
 * when given handles, an attribute list that limits inheritance to them. start launches the
 * program and lets its handles go. run sends standard output into a pipe, drains it in polling
 * rounds until the process ends or the limit passes, and returns the exit code with the capped
 * output.
 */
#include "platform/windows/win32_program_starter.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/windows/command_line.h"
#include "platform/windows/win32_handle.h"
#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// Output past this size is still read from the pipe, so the child can keep writing, but it is
// dropped.
constexpr std::size_t kOutputLimit = 64 * 1024;

std::filesystem::path folder_of(UINT (*query)(LPWSTR, UINT)) {
    std::array<wchar_t, MAX_PATH> buffer{};
    const UINT length = query(buffer.data(), static_cast<UINT>(buffer.size()));
    // Zero means the call failed, and a length not below the buffer size is the size the call
    // needed, so the text did not fit; both give an empty path, which the search skips.
    if (length == 0 || length >= buffer.size()) return {};
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

// Adapters with the signature that folder_of expects.
UINT system_folder(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }
UINT windows_folder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }

// Starts the call; `startup` says which standard handles it gets, `inherited` which handles it may
// inherit (none when empty).
Result<PROCESS_INFORMATION> create_process(const ProgramCall& call, STARTUPINFOEXW& startup,
                                           std::vector<HANDLE> inherited) {
    // A name that cannot be found fails as ERROR_FILE_NOT_FOUND before anything is started.
    const auto program = find_windows_program(call.program);
    if (!program) return fail(win32_error_text(ERROR_FILE_NOT_FOUND));
    // CreateProcessW may write into its command line, hence a mutable std::wstring passed through
    // data().
    std::wstring command_line = to_wide(windows_command_line(call.program, call.arguments));
    startup.StartupInfo.cb = sizeof(startup);

    // Only the handles listed are inherited, whatever else of this process is inheritable.
    std::vector<char> attribute_storage;
    DWORD flags = 0;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        // This first call only reports the size needed for one attribute; its failure is expected
        // and ignored.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attribute_storage.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
            !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                       inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return fail(last_win32_error_text());
        }
        // Without this flag CreateProcessW reads the structure as a plain STARTUPINFOW and ignores
        // the handle list.
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION info{};
    // Inheritance is switched on only together with the explicit list, so start, which passes
    // none, hands the child no handles.
    const BOOL created =
        CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE, flags,
                       nullptr, nullptr, &startup.StartupInfo, &info);
    // The error is taken before DeleteProcThreadAttributeList runs, since that call may overwrite
    // it.
    const DWORD error = GetLastError();
    if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!created) return fail(win32_error_text(error));
    return info;
}

}  // namespace

std::optional<std::filesystem::path> find_windows_program(std::string_view name) {
    const std::filesystem::path given = path_from_utf8(name);
    // For example "C:\Tools\x.exe" or "bin\x" is returned unchecked; only a bare name is searched.
    if (given.has_parent_path()) return given;
    // "taskkill" becomes "taskkill.exe"; "run.bat" keeps its own extension.
    const std::filesystem::path file = given.has_extension() ? given : std::filesystem::path(given).concat(L".exe");
    std::vector<std::filesystem::path> folders = {folder_of(system_folder), folder_of(windows_folder)};
    std::array<wchar_t, 32768> path{};
    const DWORD length = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    // A length not below the buffer size means the value did not fit, and then PATH is ignored
    // rather than read truncated; an unset PATH gives length zero.
    std::wstring_view rest(path.data(), length < path.size() ? length : 0);
    while (!rest.empty()) {
        const auto end = rest.find(L';');
        std::filesystem::path folder(std::wstring(rest.substr(0, end)));
        // Relative entries, including "." and the empty entry between two semicolons, are dropped,
        // which keeps the current folder out of the search.
        if (folder.is_absolute()) folders.push_back(std::move(folder));
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    }
    for (const auto& folder : folders) {
        // Skips a system or Windows folder that could not be read.
        if (folder.empty()) continue;
        std::error_code error;
        const auto candidate = folder / file;
        // The error_code overload turns an unreadable candidate into a miss instead of an
        // exception.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

Status Win32ProgramStarter::start(const ProgramCall& call) {
    STARTUPINFOEXW startup{};
    auto started = create_process(call, startup, {});
    if (!started) return fail(started.error());
    // Nothing waits for the program, so both handles are closed at once; the program keeps
    // running.
    CloseHandle(started->hThread);
    CloseHandle(started->hProcess);
    return ok_status();
}

Result<ProgramOutcome> Win32ProgramStarter::run(const ProgramCall& call, std::chrono::milliseconds limit) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Win32Handle read_end;
    Win32Handle write_end;
    if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return fail(last_win32_error_text());
    // Only the write end is meant for the child; the read end is made non-inheritable.
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    // Standard input from NUL gives the child an immediate end of input instead of a console to
    // wait on.
    Win32Handle nul(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!nul.ok()) return fail(last_win32_error_text());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = write_end.get();
    // GetStdHandle may give null or INVALID_HANDLE_VALUE when this process has no standard error;
    // those values pass through unchanged.
    startup.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::vector<HANDLE> inherited = {nul.get(), write_end.get()};
    if (startup.StartupInfo.hStdError != nullptr && startup.StartupInfo.hStdError != INVALID_HANDLE_VALUE) {
        // This process's own standard error is handed on only when it can be inherited.
        DWORD handle_flags = 0;
        if (GetHandleInformation(startup.StartupInfo.hStdError, &handle_flags) &&
            (handle_flags & HANDLE_FLAG_INHERIT) != 0) {
            inherited.push_back(startup.StartupInfo.hStdError);
        } else {
            startup.StartupInfo.hStdError = nullptr;
        }
    }
    auto started = create_process(call, startup, inherited);
    if (!started) return fail(started.error());
    // Owning the process handle closes it on every return below, the timeout included.
    Win32Handle process(started->hProcess);
    CloseHandle(started->hThread);
    // Only the child holds the write end now: its end (and its helpers') ends the reading.
    write_end.reset();

    // The pipe is drained while the program runs, so one that writes more than the pipe holds is
    // not stopped waiting for a reader; its end, not the end of its output, is what is waited for
    // (helpers it leaves running may hold the pipe open for long).
    std::string output;
    // Reads only what PeekNamedPipe reports as waiting, so ReadFile does not block; it stops when
    // nothing is waiting or the pipe is broken.
    const auto drain = [&] {
        std::array<char, 4096> buffer{};
        DWORD available = 0;
        while (PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            DWORD got = 0;
            if (!ReadFile(read_end.get(), buffer.data(), std::min<DWORD>(available, buffer.size()), &got, nullptr) ||
                got == 0) {
                return;
            }
            // Once output holds kOutputLimit bytes the difference is zero, and the bytes just read
            // are discarded.
            output.append(buffer.data(), std::min<std::size_t>(got, kOutputLimit - output.size()));
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        drain();
        // Each round waits at most 10 ms, so output is drained at least that often and the
        // deadline is checked with about that delay.
        if (WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The forced exit code 1 is never reported; the wait makes sure the process has ended
            // before run returns.
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), INFINITE);
            return fail("it did not end within " + std::to_string(limit.count()) + " ms");
        }
    }
    // A last drain collects what was written between the previous round and the exit.
    drain();
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return ProgramOutcome{static_cast<int>(code), std::move(output)};
}

}  // namespace zoralt
