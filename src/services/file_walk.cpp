#include "services/file_walk.h"

#include "platform/file_system.h"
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

// Paths travel as UTF-8 texts; they become paths only here, from UTF-8 on every system.
std::filesystem::path utf8_path(std::string_view text) { return std::u8string(text.begin(), text.end()); }

// Found paths are joined with the system's own separator (a backslash on Windows); a root may
// also use "/", which every system accepts.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
bool is_separator(char c) { return c == '/' || c == kSeparator; }

// The search's rules over the platform's walk: what is matched, what is pruned, and how deep.
class RootWalker : public FolderVisitor {
public:
    RootWalker(std::string_view lower_query, std::vector<FoundEntry>& found, std::string root_path)
        : m_query(lower_query), m_found(found), m_path(std::move(root_path)) {}

    // Matches the root itself. False when its name excludes it, and with it everything below.
    bool visit_root() {
        const auto slash = m_path.find_last_of(kSeparator == '/' ? "/" : "/\\");
        const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        const std::string_view name = std::string_view(m_path).substr(name_start);
        if (!lower_name(name, m_lower)) return true;
        if (is_excluded(m_lower)) return false;
        if (const auto score = score_of_lower_name(); score > 0) {
            m_found.push_back(FoundEntry{m_path, static_cast<std::uint32_t>(name_start), score});
        }
        return true;
    }

    // Records the entry when its name matches; enters it (when it is a folder) unless it is
    // excluded or already at the deepest level.
    bool visit(std::string_view name) override {
        if (!lower_name(name, m_lower)) return m_depth + 1 < kMaxDepth;  // never matches, never excluded
        if (is_excluded(m_lower)) return false;
        if (const auto score = score_of_lower_name(); score > 0) {
            FoundEntry found{m_path, 0, score};
            if (found.path.empty() || !is_separator(found.path.back())) found.path.push_back(kSeparator);
            found.name_start = static_cast<std::uint32_t>(found.path.size());
            found.path.append(name);
            m_found.push_back(std::move(found));
        }
        return m_depth + 1 < kMaxDepth;
    }

    void enter(std::string_view name) override {
        m_parent_lengths.push_back(m_path.size());
        if (m_path.empty() || !is_separator(m_path.back())) m_path.push_back(kSeparator);
        m_path.append(name);
        ++m_depth;
    }

    void leave() override {
        m_path.resize(m_parent_lengths.back());
        m_parent_lengths.pop_back();
        --m_depth;
    }

private:
    std::int32_t score_of_lower_name() const {
        const auto score = match_score(ResultSource::file_system, m_lower, m_query);
        return score > 0 ? score + launcher_bonus(m_lower) : 0;
    }

    std::string_view m_query;
    std::vector<FoundEntry>& m_found;
    std::string m_path;                         // the directory being listed
    std::vector<std::size_t> m_parent_lengths;  // m_path's length in each directory above it
    int m_depth = 0;                            // of the directory being listed; the root is 0
    std::string m_lower;                        // reused for every name
};

}  // namespace

void walk_root(const std::filesystem::path& root, std::string_view lower_query, std::vector<FoundEntry>& found) {
    const std::u8string root_text = root.u8string();
    std::string root_path(root_text.begin(), root_text.end());
    while (root_path.size() > 1 && is_separator(root_path.back())) root_path.pop_back();
    if (root_path.empty() || lower_query.empty()) return;

    // The root is followed when it is a link: the user's folder may well live elsewhere.
    const auto status = file_status(utf8_path(root_path), /*follow_links=*/true);
    if (!status) return;

    RootWalker walker(lower_query, found, root_path);
    if (!walker.visit_root() || status->type != FileStatus::Type::folder) return;
    walk_folder_tree(utf8_path(root_path), walker);
}

SearchResult describe_found_entry(const FoundEntry& entry) {
    SearchResult result;
    result.id = entry.path;
    result.name = std::string(entry.name());
    result.path = entry.path;

    const auto target = file_status(utf8_path(entry.path), /*follow_links=*/true);
    const FileKind kind = target && target->type == FileStatus::Type::folder ? folder_kind() : file_kind(result.name);
    result.category = std::string(kind.category);
    result.icon = std::string(kind.icon);

    // A link to a file shows no size: the length would be the target's, not the entry's.
    if (target && target->type == FileStatus::Type::regular) {
        const auto own = file_status(utf8_path(entry.path), /*follow_links=*/false);
        if (own && own->type != FileStatus::Type::link) result.size_str = size_string(target->size);
    }
    return result;
}

}  // namespace zoralt
