// Reading a small file named by someone else: a desktop entry, an icon theme's image.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zoralt {

/// The content of `path` when it is a regular file (links followed) of at most `max_size` bytes;
/// nothing otherwise. Nothing but a regular file is opened: a FIFO or a device named like one
/// could block the reader or have effects of its own. Any thread.
std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t max_size);

}  // namespace zoralt
