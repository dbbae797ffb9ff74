// Opening and revealing on Linux desktops through GIO and the file manager's D-Bus interface.
#pragma once

#include <string>

#include "platform/opener.h"

namespace zoralt {

/// Hands items to the desktop's default applications. Main thread; needs neither a running GLib
/// main loop nor a display, so the command-line companion can use it too. Nothing goes through a
/// shell: paths and links reach the handlers as single arguments.
class GioOpener : public Opener {
public:
    /// A folder opens itself; a ".desktop" entry starts its application (or follows its web or
    /// mail link); anything else opens with the default application for its type.
    Status open_path(const std::string& path) override;

    /// Asks the file manager (org.freedesktop.FileManager1) to show the item; without one, opens
    /// the containing folder (for a folder, the folder itself). A missing path is an error.
    Status show_path_in_folder(const std::string& path) override;

    /// Refuses all but web and mail links (http, https, mailto); starts the scheme's default
    /// handler for those.
    Status open_url(const std::string& url) override;
};

}  // namespace zoralt
