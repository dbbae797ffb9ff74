#include "support/file_links.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/windows/command_line.h"
#include "platform/windows/win32_text.h"
#endif

namespace zoralt::testing {

#ifndef _WIN32

void make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_directory_symlink(target, link);
}

#else

namespace {

// The entry itself, not what it leads to.
bool is_reparse_point(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine's name of a Windows path on the Unix side; empty on Windows itself.
std::string unix_name(const std::filesystem::path& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return {};
    char* name = convert(path.c_str());
    if (name == nullptr) return {};
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

}  // namespace

void make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && is_reparse_point(link)) return;
    // Wine answers success and makes nothing; Unix programs started from it run as they are.
    const std::string unix_target = unix_name(target);
    const std::string unix_link = unix_name(link);
    if (unix_target.empty() || unix_link.empty()) throw std::runtime_error("no link can be made here");
    std::wstring command = to_wide(windows_command_line("ln", {"-s", "--", unix_target, unix_link}));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        throw std::runtime_error("ln could not be started");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix process cannot be waited on from Wine: the link appearing is the sign that it ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_reparse_point(link)) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("ln made no link at " + unix_link);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

#endif

}  // namespace zoralt::testing
