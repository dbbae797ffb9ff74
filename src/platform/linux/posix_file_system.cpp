// The file system primitives on POSIX: descriptors, fsync, rename and the *at() calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "support/files.h"

namespace zoralt {
namespace {

// Callers read errno into a local before anything else runs, because later calls can overwrite it.
std::string system_message(int error_number) { return std::strerror(error_number); }

// write may take fewer bytes than offered, so it is called until nothing is left. An empty view
// returns true without a call. On failure errno still holds the cause for the caller.
bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const auto written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Example: with 10 bytes, a write of 4 leaves 6 for the next pass.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A directory that is not a link. d_type answers without a system call on most file systems.
bool is_real_directory(DIR* dir, const dirent& entry) {
    // For DT_UNKNOWN, fstatat is relative to the open directory and does not follow links, so a
    // link to a folder is not taken as a folder.
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat status {};
    return fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Lists the directory open at `dir_fd` and takes ownership of the descriptor. At most one
// descriptor per level is open at a time.
void walk_open_folder(int dir_fd, FolderVisitor& visitor) {
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* raw = entry->d_name;
        // "." and ".." are skipped, or the walk would enter the folder itself or its parent.
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
        const std::string_view name(raw);
        // visit is called for every entry. Only entries it accepts that are folders are descended
        // into.
        if (!visitor.visit(name) || !is_real_directory(dir, *entry)) continue;

        // O_NOFOLLOW: a directory swapped for a link since it was listed is not entered.
        const int child_fd = openat(dirfd(dir), raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A child that cannot be opened is skipped without enter or leave, so the visitor only
        // ever sees balanced pairs.
        if (child_fd < 0) continue;
        visitor.enter(name);
        walk_open_folder(child_fd, visitor);
        visitor.leave();
    }
    // closedir also closes dir_fd, which fdopendir took over.
    closedir(dir);
}

}  // namespace

// Creates missing ancestors first, each 0700. A folder that already exists is accepted whatever
// its mode. The parent != folder test stops the recursion at "/".
Status create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return ok_status();
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        auto made = create_private_folder(parent);
        if (!made) return made;
    }
    // EEXIST is tolerated because another process may create the folder between the check and
    // mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_message(errno));
    return ok_status();
}

// The content goes to a fresh temporary (O_EXCL refuses an existing one), is fsynced, then renamed
// over path, so path holds either the old or the new content in whole.
Status replace_file(const std::filesystem::path& path, std::string_view content, FileAccess access) {
    const auto temporary = temporary_path_for(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          access == FileAccess::OwnerOnly ? 0600 : 0666);
    if (fd < 0) return fail(system_message(errno));
    const bool written = write_all(fd, content) && ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        // A successful write means close failed, and the current errno is its cause; otherwise the
        // saved write or fsync error is reported.
        const int error = written ? errno : write_error;
        ::unlink(temporary.c_str());
        return fail(system_message(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(system_message(error));
    }
    // Make the rename itself durable; failing here loses nothing that was there before.
    const int folder_fd =
        ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return ok_status();
}

// Failing to open or advance the listing just ends the loop. Only regular files that
// is_leftover_temporary accepts are removed, and removal errors are ignored.
void remove_leftover_temporaries(const std::filesystem::path& folder, std::span<const std::string_view> older_files) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (is_leftover_temporary(name, older_files) && entry->is_regular_file(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

// O_APPEND puts each write at the end. The line and its newline are sent as one buffer. Failures
// are ignored.
void append_line(const std::filesystem::path& path, std::string_view line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text(line);
    text += '\n';
    (void)write_all(fd, text);
    ::close(fd);
}

// An unreadable path gives nothing. Only regular files carry a size. Sockets, devices and the like
// give a default FileStatus.
std::optional<FileStatus> file_status(const std::filesystem::path& path, bool follow_links) {
    struct stat status {};
    if ((follow_links ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return FileStatus{FileStatus::Type::folder, 0};
    if (S_ISREG(status.st_mode))
        return FileStatus{FileStatus::Type::regular, static_cast<std::uint64_t>(status.st_size)};
    if (S_ISLNK(status.st_mode)) return FileStatus{FileStatus::Type::link, 0};
    return FileStatus{};
}

// The root is opened without O_NOFOLLOW, so a root given as a link is followed, unlike the folders
// below it. If it cannot be opened, the visitor is never called.
void walk_folder_tree(const std::filesystem::path& root, FolderVisitor& visitor) {
    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    walk_open_folder(root_fd, visitor);
}

}  // namespace zoralt
