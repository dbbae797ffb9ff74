/*
 * Collects each folder's entries first, optionally sorts them, then visits each one and descends
 * into those that are folders while the depth allows, so a folder is visited before its contents.
 */
#include "support/application_tree.h"

#include <algorithm>
#include <vector>

namespace zoralt {
namespace {

namespace fs = std::filesystem;

void walk_folder(const fs::path& folder, int depth, int max_depth, bool sorted,
                 const std::function<void(const fs::directory_entry&)>& visit) {
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    std::vector<fs::directory_entry> entries;
    // A failed step ends this folder's listing but keeps the entries read so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        entries.push_back(*it);
    }
    if (sorted) {
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    }
    for (const auto& entry : entries) {
        visit(entry);
        // is_directory follows links: a linked folder is entered like a real one. The depth
        // limit is what ends a loop of links.
        if (depth < max_depth && entry.is_directory(error))
            walk_folder(entry.path(), depth + 1, max_depth, sorted, visit);
    }
}

}  // namespace

void walk_application_tree(const fs::path& root, int max_depth, bool sorted,
                           const std::function<void(const fs::directory_entry&)>& visit) {
    std::error_code error;
    // fs::is_directory follows links, so a link to a folder is accepted as root; a max_depth of 0
    // or less visits nothing.
    if (max_depth < 1 || !fs::is_directory(root, error)) return;
    walk_folder(root, 1, max_depth, sorted, visit);
}

}  // namespace zoralt
