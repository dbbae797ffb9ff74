#include "app/backend.h"

#include <stdexcept>
#include <string_view>

#include "commands/handlers.h"

namespace zoralt {

Backend::Backend(Platform platform)
    : m_platform(std::move(platform)),
      m_search(*m_platform.folders, m_platform.catalogue_scan),
      m_system(*m_platform.processes, *m_platform.programs, m_platform.trash.get(), m_platform.system_tools),
      m_shortcut(*m_platform.shortcut),
      m_settings(*m_platform.folders, m_shortcut, *m_platform.autostart),
      m_spotlight(nullptr, m_events, m_settings),
      m_dispatcher(m_events, *m_platform.opener) {
    add_config_commands(m_dispatcher, m_settings, *m_platform.shortcut);
    add_window_commands(m_dispatcher, m_spotlight);
    add_search_commands(m_dispatcher, m_search, *m_platform.opener);
    add_system_commands(m_dispatcher, m_system);
    // Applications installed or removed while the launcher runs are found by scanning again.
    if (m_platform.catalogue_watch) m_platform.catalogue_watch->start([this] { m_search.rescan_catalogue(); });
}

ClipboardService& Backend::start_clipboard_service(std::shared_ptr<Clipboard> clipboard, bool start_monitor) {
    // The programs end at start-up without a data folder. The working folder is no stand-in: the
    // service would clear what looks like its temporaries there.
    const auto folder = m_platform.folders->data_folder();
    if (!folder) throw std::logic_error("the clipboard service needs a data folder");
    m_clipboard = std::make_unique<ClipboardService>(*folder, clipboard);
    m_images = std::make_unique<ImageService>(std::move(clipboard), m_platform.save_dialog.get());
    add_clipboard_commands(m_dispatcher, *m_clipboard);
    add_image_commands(m_dispatcher, *m_images);
    if (start_monitor) m_clipboard->start_monitor();
    return *m_clipboard;
}

void Backend::run_set_up_hook(std::shared_ptr<Clipboard> clipboard, bool start_hidden, std::ostream& errors) {
    constexpr std::string_view kFallbackShortcut = "Alt+Space";
    // ClipboardService first: the history and the snippets are loaded and the monitor starts.
    start_clipboard_service(std::move(clipboard), /*start_monitor=*/true);
    // The settings, read from the file (defaults when missing or broken).
    const AppConfig config = m_settings.load();
    // The settings' shortcut, else the default one.
    if (auto registered = m_shortcut.register_text(config.shortcut); !registered) {
        errors << "Failed to register initial shortcut '" << config.shortcut << "': " << registered.error()
               << std::endl;
        (void)m_shortcut.register_text(kFallbackShortcut);
    }
    // The autostart entry follows the setting; the outcome is ignored.
    m_settings.apply_autostart(config);
    // Shown and focused, without re-centring or the event, unless started hidden.
    if (!start_hidden) m_spotlight.show_at_start();
}

}  // namespace zoralt
