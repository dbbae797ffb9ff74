// What a found entry is called and shown as, and how well its name matches the query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/file_name.h"

namespace zoralt {

/// A category and the emoji that goes with it. Both view static strings.
struct FileKind {
    std::string_view category;
    std::string_view icon;
};

/// The kind of a file (not a directory) with this name, from its extension in any letter case.
/// Names without a known extension, or whose extension is not valid UTF-8, are "File".
FileKind file_kind(std::string_view name);

/// The kind of every directory.
FileKind folder_kind();

/// The kind of every application from the catalogue.
FileKind application_kind();

/// A file length for people: "512 B", "1.2 KB", "3.4 MB", "1.25 GB" (1 KB = 1024 bytes). The
/// unit follows the exact byte count; the decimals are the correctly rounded quotient.
std::string size_string(std::uint64_t bytes);

/// Where a candidate comes from: the catalogue ranks a little above the file system. An
/// application found by one of its keywords (generic name, keyword, program name) ranks below
/// every name, of applications and files alike.
enum class ResultSource { application, file_system, application_keyword };

/// 0 when `lower_name` does not contain `lower_query`; otherwise the score of an exact, prefix
/// or substring match for that source. Both texts must already be lower-cased.
std::int32_t match_score(ResultSource source, std::string_view lower_name, std::string_view lower_query);

/// 50 when the lower-cased name has the extension "exe" or "lnk", else 0: launchable files
/// found on disk then rank with applications of the same kind of match.
std::int32_t launcher_bonus(std::string_view lower_name);

}  // namespace zoralt
