// The launcher's page, built from ui/ and compiled into zoralt.exe.
#pragma once

#include <optional>
#include <string_view>

namespace zoralt {

struct PageFile {
    std::string_view path;  // from the page's root, e.g. "/index.html"
    std::string_view bytes;
};

/// The bytes of the page file at `path`; nothing for any other path.
std::optional<std::string_view> page_file(std::string_view path);

}  // namespace zoralt
