// Starting Zoralt at login on Linux desktops: an entry in the user's XDG autostart folder.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>

#include "platform/autostart.h"

namespace zoralt {

/// The entry $XDG_CONFIG_HOME/autostart/Zoralt.desktop (default ~/.config/autostart), which
/// runs "<executable> --autostart". The folder is looked up at every call, so a changed
/// environment is honoured. Main thread.
class DesktopAutostart : public Autostart {
public:
    /// Answers why a program may not be started at login from where it stands.
    using LocationCheck = std::function<Status(const std::filesystem::path&)>;

    /// `executable`: the absolute path of the launcher, written into the entry as it is.
    /// `location_check`: whether the entry may name it (check_program_location() unless a test
    /// says otherwise). `notices`: where a refusal for its location is told (standard error).
    explicit DesktopAutostart(std::filesystem::path executable, LocationCheck location_check = {},
                              std::ostream* notices = nullptr);

    /// Writes the entry, replacing one the user switched off. Refused, with nothing written and an
    /// existing entry left as it is:
    /// - for an executable whose path holds a "%": desktop sessions look the program up before
    ///   they undo the entry's "%%" escape, so no such entry ever starts anything;
    /// - for an executable that other users could replace (see check_program_location()), since
    ///   the entry would start whatever stands at that path at every login; the refusal is also
    ///   told on `notices`, as nothing else shows it.
    Status enable() override;

    /// Removes the entry; an absent entry is reported as the system's "No such file" text.
    Status disable() override;

    /// False when the entry is absent, says Hidden=true or X-GNOME-Autostart-enabled=false, or
    /// names a program a session cannot start (an Exec line that does not parse, or a program path
    /// with a "%"); nothing when the folder cannot be resolved or the entry cannot be read.
    std::optional<bool> is_enabled() const override;

private:
    std::filesystem::path m_executable;
    LocationCheck m_location_check;
    std::ostream* m_notices;
};

}  // namespace zoralt
