// Reading the small files Zoralt owns, and the names of the temporary files that replace them.
// The writing itself is the platform's (platform/file_system.h).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zoralt {

/// The whole content of a file, or nothing when it is missing or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

/// A fresh name, in the folder of `path`, for the temporary file that is renamed over it:
/// ".zoralt-<file name>.<16 random hex digits>.tmp". Our own prefix keeps a clean-up from ever
/// taking another program's temporaries for ours. Any thread.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

/// Whether a file called `name` is a temporary that a replacement left behind: one that
/// temporary_path_for() names, or, in the unprefixed form that earlier versions used
/// (".<file>.<hex>.tmp"), one of the files named in `older_files`.
bool is_leftover_temporary(std::string_view name, std::span<const std::string_view> older_files);

}  // namespace zoralt
