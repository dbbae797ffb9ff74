// Reading and safely replacing the small files Zoralt owns.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace zoralt {

/// The whole content of a file, or nothing when it is missing or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

/// Creates `folder` and its missing parents; folders it creates are owner-only (0700).
/// Answers the system's description of the failure.
Status create_private_folder(const std::filesystem::path& folder);

/// Who may read a file that replace_file() writes.
enum class FileAccess {
    OwnerOnly,  // 0600: our own files, which may hold private text
    Shared,     // 0666 less the umask: files the user saves for use elsewhere
};

/// Replaces the content of `path` with `content` through a temporary file in the same folder and
/// a rename, so a crash or a full disk leaves either the old file or the new one, never a
/// truncated one. The file is created owner-only (0600) unless `access` says otherwise. The
/// folder must exist. Answers the system's description of the failure.
Status replace_file(const std::filesystem::path& path, std::string_view content,
                    FileAccess access = FileAccess::OwnerOnly);

/// Removes the temporary files that replace_file() leaves in `folder` when the process is killed
/// between creating one and renaming it; without this every such kill would leave one more. Only
/// names with replace_file()'s own prefix go, and, in the unprefixed form that earlier versions
/// used, the temporaries of the files named in `older_files`. Only for a folder of our own that no
/// other process is writing to at the time. Failures are ignored.
void remove_leftover_temporaries(const std::filesystem::path& folder,
                                 std::span<const std::string_view> older_files = {});

/// Appends `line` and a newline to `path` (created when missing) in one write, so that lines from
/// several writers never interleave. Failures are ignored: for notes nobody depends on.
void append_line(const std::filesystem::path& path, std::string_view line);

}  // namespace zoralt
