// The desktop-entry reader on any bytes: an entry or nothing, never a crash, and an entry that
// reads back unchanged when written out as a key file with its values escaped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/desktop_entry.h"
#include "support/fuzz_home.h"

namespace zoralt {
namespace {

// The escapes of the key-file format for every character the reader would otherwise take as
// structure or drop: line breaks, and blanks that trimming would eat.
std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case ' ': out += "\\s"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

std::string key_file(const DesktopEntry& entry) {
    return "[Desktop Entry]\nType=" + escaped(entry.type) + "\nName=" + escaped(entry.name) +
           "\nHidden=" + (entry.hidden ? "true" : "false") + "\nNoDisplay=" + (entry.no_display ? "true" : "false") +
           "\n\n[Desktop Action Other]\nName=ignored\n";
}

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::fuzzing::fuzz_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = parse_desktop_entry(text);
    if (!entry) return 0;
    (void)is_listed_application(*entry);
    const auto again = parse_desktop_entry(key_file(*entry));
    fuzzing::require(again && *again == *entry, "a desktop entry does not read back from its own key file");
    return 0;
}
