// Opening files, folders, applications and links on Windows: the shell (ShellExecuteExW) and
// Explorer, as the opening plans say.
#pragma once

#include <string>

#include "platform/opener.h"

namespace zoralt {

class ShellOpener : public Opener {
public:
    /// An app id starts Explorer on its Apps folder entry; anything else is handed to the shell's
    /// default action (a folder opens itself, a program or shortcut starts, a document opens in
    /// its application), with no error dialog of the shell's own. Main thread (COM initialised).
    Status open_path(const std::string& path) override;

    /// Explorer with the file selected in its folder; a folder, link or missing path given to
    /// Explorer as it is; an app id opened as open_path does.
    Status show_path_in_folder(const std::string& path) override;

    /// A web or mail link to the handler of its scheme, waiting for the shell's answer; any other
    /// scheme is refused before the shell sees it.
    Status open_url(const std::string& url) override;
};

}  // namespace zoralt
