// Everything behind the command bridge, created in start-up order. The launcher and the
// command-line companion both build one; only the launcher gives it a window.
#pragma once

#include <memory>
#include <ostream>

#include "commands/dispatcher.h"
#include "platform/platform.h"
#include "services/clipboard_service.h"
#include "services/event_hub.h"
#include "services/image_service.h"
#include "services/search_service.h"
#include "services/settings.h"
#include "services/shortcut_registrar.h"
#include "services/spotlight.h"
#include "services/system_service.h"

namespace zoralt {

class Backend {
public:
    explicit Backend(Platform platform);

    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    Dispatcher& dispatcher() { return m_dispatcher; }
    EventHub& events() { return m_events; }
    SearchService& search() { return m_search; }
    SystemService& system() { return m_system; }
    Settings& settings() { return m_settings; }
    ShortcutRegistrar& shortcut() { return m_shortcut; }
    Spotlight& spotlight() { return m_spotlight; }
    const UserFolders& folders() const { return *m_platform.folders; }

    /// Creates the clipboard service (history, snippets, last-seen text) and the image service on
    /// the same clipboard, and binds their commands.
    /// The launcher does this inside its set-up hook and starts the monitor; the command-line
    /// companion does it at once, without a monitor. `clipboard` may be null. Call it once, and
    /// only with a data folder (std::logic_error otherwise).
    ClipboardService& start_clipboard_service(std::shared_ptr<Clipboard> clipboard, bool start_monitor);

    /// The launcher's set-up hook, once its window exists: the clipboard service with its monitor,
    /// the settings read from the file, their shortcut registered (else "Alt+Space", with the one
    /// line on `errors` that says why), the autostart entry following the setting (its outcome
    /// ignored), and the window shown and focused unless the launcher started hidden. Main thread.
    void run_set_up_hook(std::shared_ptr<Clipboard> clipboard, bool start_hidden, std::ostream& errors);

    /// Gives the spotlight operations their window once the event loop has made it.
    void attach_window(SpotlightWindow* window) { m_spotlight.attach_window(window); }

private:
    // Members are constructed in declaration order, which is the start-up order: the search
    // service (and with it the catalogue scan) first, the system service (and with it the first
    // process snapshot) next, then the facilities and the bridge.
    Platform m_platform;
    SearchService m_search;
    SystemService m_system;
    EventHub m_events;
    ShortcutRegistrar m_shortcut;
    Settings m_settings;
    Spotlight m_spotlight;
    Dispatcher m_dispatcher;
    std::unique_ptr<ClipboardService> m_clipboard;  // made by start_clipboard_service
    std::unique_ptr<ImageService> m_images;         // made by start_clipboard_service
};

}  // namespace zoralt
