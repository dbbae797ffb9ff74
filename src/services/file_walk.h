// Walking one search root for entries whose names match the query.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/search_result.h"

namespace zoralt {

/// An entry whose name matched, before its metadata is read.
struct FoundEntry {
    std::string path;          // the root joined with the relative path, "/" between components
    std::uint32_t name_start;  // where the entry's own name begins inside `path`
    std::int32_t score;

    std::string_view name() const { return std::string_view(path).substr(name_start); }
};

/// Appends to `found`, in walk order, every entry below `root` (the root itself included) whose
/// name matches `lower_query`, which must be lower-cased and not empty. The walk goes depth
/// first down to depth 4, yields a directory before its contents, follows the root if it is a
/// link but enters no link below it, and prunes hidden, temporary, build, dependency and
/// application-data names. Unreadable entries and directories are skipped; a root that does not
/// exist yields nothing. Reads no metadata of matches. Safe to run for several roots at once.
void walk_root(const std::filesystem::path& root, std::string_view lower_query, std::vector<FoundEntry>& found);

/// The record of a found entry: its kind from its metadata (following links) or, failing that,
/// its extension, and a size only when it is a regular file that is not a link. Reads the file
/// system now, so an entry that has vanished gets the kind of its extension and no size.
SearchResult describe_found_entry(const FoundEntry& entry);

}  // namespace zoralt
