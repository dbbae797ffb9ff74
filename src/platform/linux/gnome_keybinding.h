// The global shortcut as one of GNOME's own custom keybindings, for GNOME sessions on Wayland
// whose portal offers no global shortcuts: the desktop runs the companion, which toggles the
// running launcher.
#pragma once

#include <filesystem>
#include <string>

#include "platform/global_shortcut.h"
#include "support/result.h"

struct _GSettingsSchemaSource;  // NOLINT(bugprone-reserved-identifier): GIO's own names
struct _GSettingsBackend;       // NOLINT(bugprone-reserved-identifier)

namespace zoralt {

/// The command line GNOME runs for the shortcut: `companion` (quoted for the desktop's command-line
/// parsing, so a folder with blanks still works) and "toggle_spotlight".
std::string toggle_command(const std::filesystem::path& companion);

class GnomeKeybinding : public GlobalShortcut {
public:
    /// Whether GNOME's keybinding schemas are installed: those of `source`, or the system's when
    /// null. Without them there is no desktop to bind in (and GSettings would end the process).
    static bool available(_GSettingsSchemaSource* source = nullptr);

    /// Binds through `command` (see toggle_command()). `source` and `backend` are the system's
    /// schemas and settings store when null; tests give their own. Main thread.
    explicit GnomeKeybinding(std::string command, _GSettingsSchemaSource* source = nullptr,
                             _GSettingsBackend* backend = nullptr);
    ~GnomeKeybinding() override;
    GnomeKeybinding(const GnomeKeybinding&) = delete;
    GnomeKeybinding& operator=(const GnomeKeybinding&) = delete;

    /// Sets our keybinding (named "Zoralt") to the shortcut, in place when it exists, else at a
    /// new custom path added to the list; the user's other keybindings are not touched. Fails
    /// when the schemas are missing or the settings cannot be written.
    Status register_shortcut(const Shortcut& shortcut) override;

    /// Empties our keybinding's key; the entry stays for the next shortcut.
    void unregister_all() override;

    ShortcutStatus status() const override;

private:
    /// The path of our keybinding among the custom ones, or a new one not in use (`is_new`).
    std::string our_path(bool& is_new) const;
    Status write(const std::string& path, const std::string& binding);

    std::string m_command;
    _GSettingsSchemaSource* m_source = nullptr;
    _GSettingsBackend* m_backend = nullptr;
    std::string m_accelerator;  // what our keybinding holds; empty when nothing is bound
    std::string m_problem;
};

}  // namespace zoralt
