/*
 * Turns a program and its arguments into the one text Windows passes on. Each argument is quoted
 * only when the split would otherwise change it, and Explorer's "/select," arguments skip the
 * quoting.
 */
#include "platform/windows/command_line.h"

namespace zoralt {

std::string quote_windows_argument(std::string_view argument) {
    // An empty argument needs quotes too, since unquoted it would vanish in the split.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        // Backslashes are held back until the next character shows how many to write. For a\"b the
        // quotation mark gets 1 * 2 + 1 = 3 backslashes, giving "a\\\"b".
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as literal unless a quotation mark follows them.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quotation mark follows: backslashes before it are doubled too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line = quote_windows_argument(program);
    for (const auto& argument : arguments) {
        line += ' ';
        line += quote_windows_argument(argument);
    }
    return line;
}

std::string explorer_command_line(const std::vector<std::string>& arguments) {
    std::string line = "explorer";
    for (const auto& argument : arguments) {
        line += ' ';
        // An argument that begins with "/select," goes in unchanged, whatever it holds.
        line += argument.starts_with("/select,") ? argument : quote_windows_argument(argument);
    }
    return line;
}

}  // namespace zoralt
