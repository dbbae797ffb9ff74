// Links to folders for the tests of the walks, on both systems.
#pragma once

#include <filesystem>

namespace zoralt::testing {

/// Makes `link` a symbolic link to the folder `target`. Throws when no link could be made. Under
/// Wine, which cannot make links itself, the link is made on the Unix side, where Wine shows it as
/// a folder that is a reparse point.
void make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace zoralt::testing
