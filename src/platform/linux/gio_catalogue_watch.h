// Word of installed and removed applications, from GIO's watch on the desktop's application folders.
#pragma once

#include <functional>

#include "platform/catalogue.h"

namespace zoralt {

/// Relays GAppInfoMonitor's "changed" signal. The signal comes through the GLib main context that
/// is the thread default where start() runs (the main thread's, in the launcher), so it needs that
/// context's loop running. GIO watches the XDG application folders from its first look at an
/// entry on, which the catalogue scan makes.
class GioCatalogueWatch : public CatalogueWatch {
public:
    GioCatalogueWatch() = default;
    ~GioCatalogueWatch() override;
    GioCatalogueWatch(const GioCatalogueWatch&) = delete;
    GioCatalogueWatch& operator=(const GioCatalogueWatch&) = delete;

    void start(std::function<void()> changed) override;

private:
    std::function<void()> m_changed;
    void* m_monitor = nullptr;  // the GAppInfoMonitor, held while the watch lives
    unsigned long m_handler = 0;
};

}  // namespace zoralt
