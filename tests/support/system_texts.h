// The system's own words for the file errors that the tests provoke: what the user of each system
// reads when a save or a settings write fails.
#pragma once

#include <string>

#ifdef _WIN32
#include "platform/windows/win32_text.h"
#endif

namespace zoralt::testing {

#ifdef _WIN32
// ERROR_PATH_NOT_FOUND, for a missing folder and for a file standing where a folder should be.
inline std::string missing_folder_text() { return win32_error_text(3); }
inline std::string not_a_folder_text() { return win32_error_text(3); }
#else
inline std::string missing_folder_text() { return "No such file or directory"; }
inline std::string not_a_folder_text() { return "Not a directory"; }
#endif

}  // namespace zoralt::testing
