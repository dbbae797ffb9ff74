#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

namespace zoralt {
namespace {

std::string system_message(int error_number) { return std::strerror(error_number); }

// Our own prefix, so that a clean-up never takes another program's temporaries for ours.
constexpr std::string_view kTemporaryPrefix = ".zoralt-";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string temporary_name_for(const std::filesystem::path& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream name;
    name << kTemporaryPrefix << path.filename().string() << '.' << std::hex << std::setw(16) << std::setfill('0')
         << generator() << kTemporarySuffix;
    return (path.parent_path() / name.str()).string();
}

bool is_hex_number(std::string_view text, std::size_t min_size, std::size_t max_size) {
    return text.size() >= min_size && text.size() <= max_size &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether `name` has the form temporary_name_for() gives: ".zoralt-<file name>.<16 hex>.tmp".
bool is_temporary_name(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && is_hex_number(name.substr(dot + 1), 16, 16);
}

// Whether `name` is the temporary that versions before the prefix left for `file`:
// ".<file>.<hex>.tmp", the number without leading zeros.
bool is_older_temporary_name(std::string_view name, std::string_view file) {
    if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(1);
    name.remove_suffix(kTemporarySuffix.size());
    if (!name.starts_with(file) || name.size() < file.size() + 2 || name[file.size()] != '.') return false;
    return is_hex_number(name.substr(file.size() + 1), 1, 16);
}

bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const auto written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

Status create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return ok_status();
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        auto made = create_private_folder(parent);
        if (!made) return made;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_message(errno));
    return ok_status();
}

Status replace_file(const std::filesystem::path& path, std::string_view content, FileAccess access) {
    const auto temporary = temporary_name_for(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          access == FileAccess::OwnerOnly ? 0600 : 0666);
    if (fd < 0) return fail(system_message(errno));
    const bool written = write_all(fd, content) && ::fsync(fd) == 0;
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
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

void remove_leftover_temporaries(const std::filesystem::path& folder, std::span<const std::string_view> older_files) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const bool ours = is_temporary_name(name) || std::ranges::any_of(older_files, [&](std::string_view file) {
                              return is_older_temporary_name(name, file);
                          });
        std::error_code ignored;
        if (ours && entry->is_regular_file(ignored)) std::filesystem::remove(entry->path(), ignored);
    }
}

void append_line(const std::filesystem::path& path, std::string_view line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text(line);
    text += '\n';
    (void)write_all(fd, text);
    ::close(fd);
}

}  // namespace zoralt
