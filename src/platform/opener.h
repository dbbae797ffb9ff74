// Handing files, folders, applications and links to the desktop. None of these waits for the
// program that finally shows the item, and none learns what it does afterwards.
#pragma once

#include <string>

#include "support/result.h"

namespace zoralt {

inline constexpr const char* kFailedToOpenPath = "Failed to open path: ";
inline constexpr const char* kFailedToLaunchApp = "Failed to launch app: ";
inline constexpr const char* kFailedToOpenLink = "Failed to open link in browser: ";

class Opener {
public:
    virtual ~Opener() = default;

    /// Opens a file or folder with its default handler, or starts the application it names.
    /// Error texts: kFailedToLaunchApp or kFailedToOpenPath followed by the system's reason.
    virtual Status open_path(const std::string& path) = 0;

    /// Shows the item in the file manager (a file selected in its folder; a folder itself).
    /// Error text: the system's reason alone, or open_path's texts when it delegates to it.
    virtual Status show_path_in_folder(const std::string& path) = 0;

    /// Hands a web or mail link (see link_refusal) to the handler of its scheme and waits for the
    /// hand-over's outcome; refuses any other. Error text: kFailedToOpenLink followed by the
    /// reason.
    virtual Status open_url(const std::string& url) = 0;
};

}  // namespace zoralt
