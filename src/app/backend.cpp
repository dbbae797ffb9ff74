#include "app/backend.h"

#include "commands/handlers.h"

namespace zoralt {

Backend::Backend(Platform platform)
    : m_platform(std::move(platform)),
      m_search(*m_platform.folders, m_platform.catalogue_scan),
      m_shortcut(*m_platform.shortcut),
      m_settings(*m_platform.folders, m_shortcut, *m_platform.autostart),
      m_spotlight(nullptr, m_events, m_settings),
      m_dispatcher(m_events, *m_platform.opener) {
    add_config_commands(m_dispatcher, m_settings);
    add_window_commands(m_dispatcher, m_spotlight);
    add_search_commands(m_dispatcher, m_search, *m_platform.opener);
}

}  // namespace zoralt
