// The walk that finds applications below a folder of shortcuts or entries.
#pragma once

#include <filesystem>
#include <functional>

namespace zoralt {

/// Calls `visit` for every entry below `root` (not the root itself) down to depth `max_depth`,
/// the root's children being depth 1; entries at `max_depth` are visited but not entered.
/// Links to folders are followed, the root's included. Each folder's entries come in the order
/// the file system lists them, or sorted by name with `sorted`. Unreadable folders and entries
/// are skipped; a root that does not exist yields nothing.
void walk_application_tree(const std::filesystem::path& root, int max_depth, bool sorted,
                           const std::function<void(const std::filesystem::directory_entry&)>& visit);

}  // namespace zoralt
