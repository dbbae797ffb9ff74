// Starting Zoralt at login on Linux desktops: an entry in the user's XDG autostart folder.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/autostart.h"

namespace zoralt {

/// The entry $XDG_CONFIG_HOME/autostart/Zoralt.desktop (default ~/.config/autostart), which
/// runs "<executable> --autostart". The folder is looked up at every call, so a changed
/// environment is honoured. Main thread.
class DesktopAutostart : public Autostart {
public:
    /// `executable`: the absolute path of the launcher, written into the entry as it is.
    explicit DesktopAutostart(std::filesystem::path executable);

    /// Writes the entry, replacing one the user switched off. Refused, with nothing written, for
    /// an executable whose path holds a "%": desktop sessions look the program up before they undo
    /// the entry's "%%" escape, so no such entry ever starts anything.
    Status enable() override;

    /// Removes the entry; an absent entry is reported as the system's "No such file" text.
    Status disable() override;

    /// False when the entry is absent, says Hidden=true or X-GNOME-Autostart-enabled=false, or
    /// names a program a session cannot start (an Exec line that does not parse, or a program path
    /// with a "%"); nothing when the folder cannot be resolved or the entry cannot be read.
    std::optional<bool> is_enabled() const override;

private:
    std::filesystem::path m_executable;
};

}  // namespace zoralt
