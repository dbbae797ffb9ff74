#include "services/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "services/file_kinds.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

// The root is depth 0; entries at this depth are matched, and directories there are not entered.
constexpr int kMaxDepth = 4;

// Lower-cases `name` into `out`, reusing its buffer: almost every name on disk is ASCII, and the
// walk sees hundreds of thousands of them. False when the name is not valid UTF-8.
bool lower_name(std::string_view name, std::string& out) {
    if (is_ascii(name)) {
        out.resize(name.size());
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return true;
    }
    if (!is_valid_utf8(name)) return false;
    out = to_lower(name);
    return true;
}

// Hidden entries, temporary folders, build output, dependencies, application data and the
// recycle bin: large, and never what the user is looking for.
bool is_excluded(std::string_view lower) {
    return lower.starts_with('.') || lower == "temp" || lower == "target" || lower == "appdata" ||
           lower == "node_modules" || lower == "$recycle.bin";
}

class RootWalker {
public:
    RootWalker(std::string_view lower_query, std::vector<FoundEntry>& found, std::string root_path)
        : m_query(lower_query), m_found(found), m_path(std::move(root_path)) {}

    // Matches the root itself. False when its name excludes it, and with it everything below.
    bool visit_root() {
        const auto slash = m_path.rfind('/');
        const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        const std::string_view name = std::string_view(m_path).substr(name_start);
        if (!lower_name(name, m_lower)) return true;
        if (is_excluded(m_lower)) return false;
        if (const auto score = score_of_lower_name(); score > 0) {
            m_found.push_back(FoundEntry{m_path, static_cast<std::uint32_t>(name_start), score});
        }
        return true;
    }

    // Lists the directory open at `dir_fd` (which is at `depth`, its path in m_path) and takes
    // ownership of the descriptor. At most one descriptor per level is open at a time.
    void walk(int dir_fd, int depth) {
        DIR* dir = fdopendir(dir_fd);
        if (dir == nullptr) {
            close(dir_fd);
            return;
        }
        const size_t parent_length = m_path.size();
        while (const dirent* entry = readdir(dir)) {
            const char* raw = entry->d_name;
            if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
            const std::string_view name(raw);
            if (!visit(name)) continue;
            if (depth + 1 >= kMaxDepth || !is_real_directory(dir, *entry)) continue;

            // O_NOFOLLOW: a directory swapped for a link since it was listed is not entered.
            const int child_fd = openat(dirfd(dir), raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child_fd < 0) continue;
            append_component(name);
            walk(child_fd, depth + 1);
            m_path.resize(parent_length);
        }
        closedir(dir);
    }

private:
    // False when the entry is excluded; records it when its name matches.
    bool visit(std::string_view name) {
        if (!lower_name(name, m_lower)) return true;  // never matches, never excluded
        if (is_excluded(m_lower)) return false;
        if (const auto score = score_of_lower_name(); score > 0) {
            FoundEntry found{m_path, 0, score};
            if (found.path.empty() || found.path.back() != '/') found.path.push_back('/');
            found.name_start = static_cast<std::uint32_t>(found.path.size());
            found.path.append(name);
            m_found.push_back(std::move(found));
        }
        return true;
    }

    std::int32_t score_of_lower_name() const {
        const auto score = match_score(ResultSource::file_system, m_lower, m_query);
        return score > 0 ? score + launcher_bonus(m_lower) : 0;
    }

    // A directory that is not a link. d_type answers without a system call on most file systems.
    static bool is_real_directory(DIR* dir, const dirent& entry) {
        if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
        struct stat status {};
        return fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    }

    void append_component(std::string_view name) {
        if (m_path.empty() || m_path.back() != '/') m_path.push_back('/');
        m_path.append(name);
    }

    std::string_view m_query;
    std::vector<FoundEntry>& m_found;
    std::string m_path;   // the directory being listed
    std::string m_lower;  // reused for every name
};

}  // namespace

void walk_root(const std::filesystem::path& root, std::string_view lower_query, std::vector<FoundEntry>& found) {
    std::string root_path = root.string();
    while (root_path.size() > 1 && root_path.back() == '/') root_path.pop_back();
    if (root_path.empty() || lower_query.empty()) return;

    // The root is followed when it is a link: the user's folder may well live elsewhere.
    struct stat status {};
    if (stat(root_path.c_str(), &status) != 0) return;

    RootWalker walker(lower_query, found, root_path);
    if (!walker.visit_root() || !S_ISDIR(status.st_mode)) return;
    const int root_fd = open(root_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    walker.walk(root_fd, 0);
}

SearchResult describe_found_entry(const FoundEntry& entry) {
    SearchResult result;
    result.id = entry.path;
    result.name = std::string(entry.name());
    result.path = entry.path;

    struct stat target {};
    const bool has_target = stat(entry.path.c_str(), &target) == 0;
    const FileKind kind = has_target && S_ISDIR(target.st_mode) ? folder_kind() : file_kind(result.name);
    result.category = std::string(kind.category);
    result.icon = std::string(kind.icon);

    // A link to a file shows no size: the length would be the target's, not the entry's.
    if (has_target && S_ISREG(target.st_mode)) {
        struct stat own {};
        if (lstat(entry.path.c_str(), &own) == 0 && !S_ISLNK(own.st_mode)) {
            result.size_str = size_string(static_cast<std::uint64_t>(target.st_size));
        }
    }
    return result;
}

}  // namespace zoralt
