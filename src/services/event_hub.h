// The page's subscriptions to backend events, and their delivery.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zoralt {

inline constexpr std::string_view kSpotlightOpenedEvent = "spotlight-opened";

class EventHub {
public:
    /// Hands one event to the page: the page's callback id for the subscription, the event's
    /// name, the subscription's id and the payload. Set by the host that owns the page.
    using Delivery =
        std::function<void(std::uint64_t handler, std::string_view event, std::uint64_t event_id, const Json& payload)>;

    void set_delivery(Delivery delivery);

    /// Subscribes `handler` (a callback id the page chose) to `event`; answers the new event id.
    std::uint64_t listen(std::string event, std::uint64_t handler);

    /// Drops the subscription; an unknown id is ignored.
    void unlisten(std::string_view event, std::uint64_t event_id);

    /// Delivers the event to every subscription for it. Delivery failures are ignored.
    void emit(std::string_view event, const Json& payload);

private:
    struct Subscription {
        std::uint64_t id;
        std::string event;
        std::uint64_t handler;
    };

    std::mutex m_lock;
    Delivery m_delivery;
    std::vector<Subscription> m_subscriptions;
    std::uint64_t m_next_id = 1;
};

}  // namespace zoralt
