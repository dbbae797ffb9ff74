// A Windows command line from a program and its arguments: Windows hands a program one text, and
// the program splits it again (CommandLineToArgvW, the C runtime). Quoting here is the inverse of
// that split, so each argument arrives exactly as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zoralt {

/// One argument, quoted only when it must be: when it is empty or holds a space, a tab, a line
/// break or a quotation mark. Backslashes are doubled only where they precede a quotation mark.
std::string quote_windows_argument(std::string_view argument);

/// The program and its arguments, each quoted as above, separated by single spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments);

/// Explorer's command line for its arguments. Explorer reads its command line itself rather than
/// through the C runtime's split: "/select," with its quoted path is passed exactly as written (the
/// standard quoting would escape its quotation marks, which Explorer then takes as part of the
/// path); other arguments get the standard quoting.
std::string explorer_command_line(const std::vector<std::string>& arguments);

}  // namespace zoralt
