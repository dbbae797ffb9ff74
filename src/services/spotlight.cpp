#include "services/spotlight.h"

namespace zoralt {

void Spotlight::show() {
    if (!m_window) return;
    m_window->show();
    m_window->restore();
    m_window->focus();
    m_window->centre();
    m_events.emit(kSpotlightOpenedEvent, nullptr);
}

void Spotlight::hide() {
    if (m_window) m_window->hide();
}

void Spotlight::toggle() {
    if (!m_window) return;
    const bool visible = m_window->is_visible().value_or(false);
    const bool focused = m_window->has_focus().value_or(false);
    if (visible && focused) {
        hide();
    } else if (!visible) {
        show();
    } else {
        // Shown but without the focus (another window took it, or the panel came up behind a
        // fullscreen one): brought to the top and focused. Where the desktop refuses the focus,
        // hidden, so that the next press shows it afresh instead of leaving it stuck out of reach.
        m_window->show();
        m_window->restore();
        m_window->raise_and_focus([this] { hide(); });
        m_window->centre();
        m_events.emit(kSpotlightOpenedEvent, nullptr);
    }
}

void Spotlight::reveal_for_second_start() {
    if (!m_window) return;
    m_window->show();
    m_window->restore();
    m_window->focus();
    m_events.emit(kSpotlightOpenedEvent, nullptr);
}

void Spotlight::show_at_start() {
    if (!m_window) return;
    m_window->show();
    m_window->focus();
}

void Spotlight::on_focus_lost() {
    if (m_window && m_settings.load().hide_on_blur) m_window->hide();
}

}  // namespace zoralt
