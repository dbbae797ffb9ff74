#include "services/event_hub.h"

#include <algorithm>

namespace zoralt {

void EventHub::set_delivery(Delivery delivery) {
    std::lock_guard guard(m_lock);
    m_delivery = std::move(delivery);
}

std::uint64_t EventHub::listen(std::string event, std::uint64_t handler) {
    std::lock_guard guard(m_lock);
    const auto id = m_next_id++;
    m_subscriptions.push_back({id, std::move(event), handler});
    return id;
}

void EventHub::unlisten(std::string_view event, std::uint64_t event_id) {
    std::lock_guard guard(m_lock);
    std::erase_if(m_subscriptions, [&](const Subscription& s) { return s.id == event_id && s.event == event; });
}

void EventHub::emit(std::string_view event, const Json& payload) {
    // Deliver outside the lock: a delivery may run page code that subscribes again.
    std::vector<Subscription> targets;
    Delivery delivery;
    {
        std::lock_guard guard(m_lock);
        delivery = m_delivery;
        for (const auto& s : m_subscriptions)
            if (s.event == event) targets.push_back(s);
    }
    if (!delivery) return;
    for (const auto& s : targets) {
        try {
            delivery(s.handler, event, s.id, payload);
        } catch (...) {
            // A page that cannot take the event misses it; the others still get theirs.
        }
    }
}

}  // namespace zoralt
