// The file system primitives on Windows: wide paths, write-through files, MoveFileExW and
// FindFirstFileExW.
#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/windows/win32_handle.h"
#include "platform/windows/win32_text.h"
#include "support/files.h"

namespace zoralt {
namespace {

bool write_all(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1U << 30));
        if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
        content.remove_prefix(written);
    }
    return true;
}

bool is_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool is_link(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Lists `folder` (a wide path) and, depth first, the folders the visitor asks for. A folder is
// entered only when it is not a reparse point (a symbolic link or a junction): those are visited
// like any entry, never walked into. One search handle per level.
void walk_folder(const std::wstring& folder, FolderVisitor& visitor) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\*";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view raw(found.cFileName);
        if (raw == L"." || raw == L"..") continue;
        const std::string name = from_wide(raw);
        if (!visitor.visit(name) || !is_folder(found.dwFileAttributes) || is_link(found.dwFileAttributes)) continue;
        visitor.enter(name);
        walk_folder(folder + L"\\" + std::wstring(raw), visitor);
        visitor.leave();
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

Status create_private_folder(const std::filesystem::path& folder) {
    // The data folder lies in the user's own profile, whose permissions new folders inherit.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return ok_status();
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        auto made = create_private_folder(parent);
        if (!made) return made;
    }
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return fail(last_win32_error_text());
    }
    return ok_status();
}

Status replace_file(const std::filesystem::path& path, std::string_view content, FileAccess /*access*/) {
    // Files take the permissions of their folder: the user's own profile for our files, and
    // whatever the user chose for a file saved elsewhere.
    const auto temporary = temporary_path_for(path);
    Win32Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.ok()) return fail(last_win32_error_text());
    const bool written = write_all(file.get(), content) && FlushFileBuffers(file.get());
    const DWORD write_error = GetLastError();
    if (!file.close() || !written) {
        const DWORD error = written ? GetLastError() : write_error;
        DeleteFileW(temporary.c_str());
        return fail(win32_error_text(error));
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return fail(win32_error_text(error));
    }
    return ok_status();
}

void remove_leftover_temporaries(const std::filesystem::path& folder, std::span<const std::string_view> older_files) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = from_wide(entry->path().filename().wstring());
        std::error_code ignored;
        if (is_leftover_temporary(name, older_files) && entry->is_regular_file(ignored)) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

void append_line(const std::filesystem::path& path, std::string_view line) {
    // FILE_APPEND_DATA alone: every write lands at the end, whoever else appends.
    Win32Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return;
    std::string text(line);
    text += '\n';
    (void)write_all(file.get(), text);
}

std::optional<FileStatus> file_status(const std::filesystem::path& path, bool follow_links) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
    if (!follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    Win32Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                                 nullptr));
    if (!file.ok()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    if (!follow_links && is_link(info.dwFileAttributes)) return FileStatus{FileStatus::Type::link, 0};
    if (is_folder(info.dwFileAttributes)) return FileStatus{FileStatus::Type::folder, 0};
    return FileStatus{FileStatus::Type::regular,
                      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

void walk_folder_tree(const std::filesystem::path& root, FolderVisitor& visitor) {
    // The root itself is followed when it is a link; FindFirstFileExW lists through it.
    std::wstring folder = root.native();
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !is_folder(attributes)) return;
    walk_folder(folder, visitor);
}

}  // namespace zoralt
