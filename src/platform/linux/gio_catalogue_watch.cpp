/*
 * Connects a handler to GIO's shared application monitor and relays its "changed" signal to the
 * stored callback; the destructor disconnects the handler and releases the monitor.
 */
#include "platform/linux/gio_catalogue_watch.h"

#include <gio/gio.h>

namespace zoralt {

GioCatalogueWatch::~GioCatalogueWatch() {
    if (m_monitor == nullptr) return;
    g_signal_handler_disconnect(m_monitor, m_handler);
    g_object_unref(m_monitor);
}

void GioCatalogueWatch::start(std::function<void()> changed) {
    // A second start() keeps the first callback and connection.
    if (m_monitor != nullptr) return;
    m_changed = std::move(changed);
    GAppInfoMonitor* monitor = g_app_info_monitor_get();
    m_monitor = monitor;
    m_handler = g_signal_connect(
        monitor, "changed",
        G_CALLBACK(+[](GAppInfoMonitor*, gpointer self) { static_cast<GioCatalogueWatch*>(self)->m_changed(); }), this);
}

}  // namespace zoralt
