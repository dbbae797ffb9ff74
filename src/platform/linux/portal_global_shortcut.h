// The global shortcut through the desktop portal's GlobalShortcuts interface, which Wayland
// desktops offer to programs (KDE Plasma 5.27 and later, GNOME 48 and later, Hyprland).
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/global_shortcut.h"
#include "support/result.h"

struct _GDBusConnection;  // NOLINT(bugprone-reserved-identifier): GIO's own name
struct _GCancellable;     // NOLINT(bugprone-reserved-identifier)
struct _GVariant;         // NOLINT(bugprone-reserved-identifier)

namespace zoralt {

class PortalGlobalShortcut : public GlobalShortcut {
public:
    /// The version of the portal's GlobalShortcuts interface on `bus`, or why there is none (no
    /// portal, a portal without the interface). Blocks for at most `timeout`: the portal may be
    /// started by the bus for this question.
    static Result<unsigned> probe(_GDBusConnection* bus, std::chrono::milliseconds timeout);

    /// Tells the portal on `bus` the program's application id (the name of its desktop entry,
    /// without ".desktop"), which newer portals require of a program that the desktop did not
    /// start in a unit of its own. To be asked before any other portal call on `bus`. A portal too
    /// old to know the question answers success; a failure says why (no entry by that name, a
    /// sandboxed caller). Blocks for at most `timeout`.
    static Status register_app(_GDBusConnection* bus, std::string_view app_id, std::chrono::milliseconds timeout);

    /// Talks to the portal on `bus` (kept for its lifetime). Signals and answers arrive through the
    /// thread-default main context of the constructing thread, which must run a loop: the launcher's
    /// main loop. Nothing is asked of the portal until register_shortcut().
    explicit PortalGlobalShortcut(_GDBusConnection* bus);
    ~PortalGlobalShortcut() override;
    PortalGlobalShortcut(const PortalGlobalShortcut&) = delete;
    PortalGlobalShortcut& operator=(const PortalGlobalShortcut&) = delete;

    /// `toggle` runs on the main thread once for each Activated of our shortcut; its Deactivated
    /// (the keys let go) runs nothing.
    void on_activated(std::function<void()> toggle) { m_on_activated = std::move(toggle); }
    /// `changed` runs on the main thread whenever status() has changed.
    void on_status_changed(std::function<void()> changed) { m_on_status_changed = std::move(changed); }

    /// Opens a new session and binds one shortcut with `shortcut` as its preferred trigger. A session
    /// binds once, so the session of an earlier shortcut is closed first. Answers at once: what the
    /// desktop made of it (the trigger in force, or its refusal) comes later, in status().
    Status register_shortcut(const Shortcut& shortcut) override;

    /// Closes the session, which releases its shortcut. Nothing is awaited.
    void unregister_all() override;

    ShortcutStatus status() const override { return m_status; }

private:
    enum class Step { CreateSession, BindShortcuts };
    struct Request {
        PortalGlobalShortcut* owner = nullptr;
        unsigned generation = 0;
        Step step = Step::CreateSession;
        unsigned subscription = 0;
    };

    void send_request(Step step);
    void answered(Request& request, unsigned response, _GVariant* results);
    void session_created(const std::string& session);
    void shortcuts_bound(_GVariant* shortcuts);
    void close_session(const std::string& session);
    void set_status(std::string trigger, std::string problem);
    void forget(Request& request);

    static void on_response(_GDBusConnection*, const char*, const char*, const char*, const char*, _GVariant*, void*);
    static void on_portal_signal(_GDBusConnection*, const char*, const char*, const char*, const char*, _GVariant*,
                                 void*);

    _GDBusConnection* m_bus = nullptr;
    _GCancellable* m_cancellable = nullptr;
    std::string m_sender;  // our unique name as the portal writes it into request paths
    unsigned m_signals = 0;
    unsigned m_generation = 0;  // one for each register_shortcut(): answers to older ones are stale
    std::optional<Shortcut> m_wanted;
    std::string m_session;  // the session whose shortcut is ours; empty while none is open
    std::list<Request> m_requests;
    ShortcutStatus m_status{.way = ShortcutStatus::Way::Portal, .trigger = {}, .problem = {}};
    std::function<void()> m_on_activated;
    std::function<void()> m_on_status_changed;
};

}  // namespace zoralt
