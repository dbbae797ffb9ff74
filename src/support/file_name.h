// Rules on file names as texts, the same on every system.
#pragma once

#include <optional>
#include <string_view>

namespace zoralt {

/// The part of `name` after its last ".", unless that "." is the first character (".bashrc",
/// ".."). Nothing when there is no such "."; empty for a name ending in ".".
inline std::optional<std::string_view> file_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace zoralt
