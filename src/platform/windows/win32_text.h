// Text at the Win32 edge: every Win32 call takes and gives UTF-16, everything else in Zoralt is
// UTF-8. Convert here, at the call, and nowhere else; never build a path from a narrow string
// (mingw reads those in the ANSI code page).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zoralt {

/// The UTF-16 form of UTF-8 text, for a Win32 call. Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

/// The UTF-8 form of text a Win32 call gave. An unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view wide);

/// A path from UTF-8 text, the same on every system (not through the ANSI code page).
std::filesystem::path path_from_utf8(std::string_view utf8);

/// The system's description of a Win32 error code, in one line (e.g. "Access is denied."), or
/// "Windows error <code>" when the system has none.
std::string win32_error_text(unsigned long code);

/// win32_error_text(GetLastError()).
std::string last_win32_error_text();

}  // namespace zoralt
