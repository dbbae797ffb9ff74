/*
 * Drives the desktop portal's GlobalShortcuts interface over D-Bus. register_shortcut() raises a
 * generation counter and sends CreateSession. When the Response brings a session handle,
 * BindShortcuts is sent, and the shortcut list it returns becomes the trigger shown in status().
 * Each outgoing call records a Request in a std::list, whose element addresses stay fixed, and
 * that address is the user data of the Response subscription on the request path the portal will
 * use. Answers stamped with an older generation are stale and only close a session they opened,
 * while a catch-all subscription delivers Activated, ShortcutsChanged and Closed, filtered by the
 * current session handle.
 */
#include "platform/linux/portal_global_shortcut.h"

#include <gio/gio.h>

#include <iostream>

#include "model/shortcut_triggers.h"

namespace zoralt {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "toggle";
constexpr const char* kShortcutDescription = "Show or hide Zoralt";
// Portal calls answer at once with a request path; the work is reported by its Response signal.
constexpr int kCallTimeoutMs = 5000;

// Tokens must be valid object path elements; a random part keeps a restarted launcher's requests
// apart from its earlier ones.
std::string token(const char* what, unsigned generation) {
    // For example, generation 3 of a request gives "zoralt_request_3_" followed by a random
    // unsigned number. Only letters, digits and underscores can appear.
    return std::string("zoralt_") + what + "_" + std::to_string(generation) + "_" + std::to_string(g_random_int());
}

// Takes ownership of `error` and frees it, so the caller must not touch it afterwards. A null
// error yields a fallback text.
std::string error_text(GError* error) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// The trigger_description of our shortcut in a list of (id, {description, trigger_description}).
std::optional<std::string> our_trigger(GVariant* shortcuts) {
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    std::optional<std::string> found;
    // Every `properties` reference the iterator hands out is released, including those of skipped
    // entries. Only the first entry with our id counts, and one without trigger_description yields
    // an empty string rather than nothing.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        if (!found && g_strcmp0(id, kShortcutId) == 0) {
            const char* trigger = nullptr;
            found = g_variant_lookup(properties, "trigger_description", "&s", &trigger) ? trigger : "";
        }
        g_variant_unref(properties);
    }
    return found;
}

// Allocated with new for each asynchronous call and deleted in its callback. The generation lets a
// late failure be dropped once a newer register_shortcut() has run.
struct CallContext {
    PortalGlobalShortcut* owner;
    unsigned generation;
};

}  // namespace

Result<unsigned> PortalGlobalShortcut::probe(GDBusConnection* bus, std::chrono::milliseconds timeout) {
    if (!bus) return fail("no session bus");
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr, &error);
    if (!reply) return fail(error_text(error));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A version that is missing or not a uint32 becomes 0, which is reported below as no version.
    const unsigned version = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
    g_variant_unref(value);
    g_variant_unref(reply);
    if (version == 0) return fail("the portal's GlobalShortcuts has no version");
    return version;
}

Status PortalGlobalShortcut::register_app(GDBusConnection* bus, std::string_view app_id,
                                          std::chrono::milliseconds timeout) {
    if (!bus) return fail("no session bus");
    const std::string id(app_id);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
        g_variant_new("(s@a{sv})", id.c_str(), g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        return ok_status();
    }
    // Portals before the registry knew host programs without it.
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
        // error_text() is not reached on this path, so the error is freed here.
        g_error_free(error);
        return ok_status();
    }
    return fail(error_text(error));
}

PortalGlobalShortcut::PortalGlobalShortcut(GDBusConnection* bus)
    : m_bus(static_cast<GDBusConnection*>(g_object_ref(bus))), m_cancellable(g_cancellable_new()) {
    // Request paths carry the caller's unique name without its colon and with dots as underscores.
    std::string sender = g_dbus_connection_get_unique_name(m_bus) ? g_dbus_connection_get_unique_name(m_bus) : "";
    // For example, the unique name ":1.42" becomes "1_42".
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    m_sender = sender;
    // Some portals send the signals to every listener: they are told apart by the session handle.
    m_signals = g_dbus_connection_signal_subscribe(m_bus, kPortalName, nullptr, nullptr, nullptr, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &PortalGlobalShortcut::on_portal_signal,
                                                   this, nullptr);
}

// Cancelling first makes any pending call callback see G_IO_ERROR_CANCELLED and leave the owner
// alone. Each Request's subscription is dropped before the list is destroyed, because those
// subscriptions hold pointers into it.
PortalGlobalShortcut::~PortalGlobalShortcut() {
    g_cancellable_cancel(m_cancellable);
    g_dbus_connection_signal_unsubscribe(m_bus, m_signals);
    for (Request& request : m_requests) g_dbus_connection_signal_unsubscribe(m_bus, request.subscription);
    if (!m_session.empty()) close_session(m_session);
    g_object_unref(m_cancellable);
    g_object_unref(m_bus);
}

Status PortalGlobalShortcut::register_shortcut(const Shortcut& shortcut) {
    // unregister_all() clears m_wanted, so the new shortcut must be stored after it. BindShortcuts
    // reads it later.
    unregister_all();
    m_wanted = shortcut;
    // Raised again here so that only answers to the CreateSession sent below count as current. The
    // status stays empty until the portal answers.
    ++m_generation;
    set_status("", "");
    send_request(Step::CreateSession);
    return ok_status();
}

void PortalGlobalShortcut::unregister_all() {
    // Answers still on their way for the old session are stale from here on.
    ++m_generation;
    m_wanted.reset();
    // Close is sent without waiting. Clearing m_session at once makes on_portal_signal drop
    // everything until a new session exists.
    if (!m_session.empty()) close_session(m_session);
    m_session.clear();
}

void PortalGlobalShortcut::send_request(Step step) {
    const std::string request_token = token("request", m_generation);
    // The Response may come before the call's own reply: listen on the path it will have first.
    std::string path = kPortalPath;
    path.append("/request/").append(m_sender).append("/").append(request_token);
    // The list element's address is the Response subscription's user data. forget() removes the
    // element only after unsubscribing, once the answer is in.
    Request& request = m_requests.emplace_back(Request{.owner = this, .generation = m_generation, .step = step});
    request.subscription = g_dbus_connection_signal_subscribe(
        m_bus, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalGlobalShortcut::on_response, &request, nullptr);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request_token.c_str()));
    const char* method = nullptr;
    GVariant* parameters = nullptr;
    if (step == Step::CreateSession) {
        const std::string session_token = token("session", m_generation);
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        method = "CreateSession";
        parameters = g_variant_new("(a{sv})", &options);
    } else {
        // This branch runs only from session_created(), after m_session has been set and while
        // m_wanted holds the shortcut.
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(kShortcutDescription));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(portal_trigger(*m_wanted).c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
        method = "BindShortcuts";
        // The empty string is BindShortcuts' parent window identifier: no window is given.
        parameters = g_variant_new("(oa(sa{sv})sa{sv})", m_session.c_str(), &shortcuts, "", &options);
    }
    // The reply only echoes a request path, so success is dropped: the outcome comes through the
    // Response subscribed above. Failures are reported only if no newer register_shortcut() has
    // run meanwhile.
    g_dbus_connection_call(
        m_bus, kPortalName, kPortalPath, kShortcutsInterface, method, parameters, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, m_cancellable,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            auto* context = static_cast<CallContext*>(data);
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
            if (reply) {
                g_variant_unref(reply);
            } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_clear_error(&error);  // the shortcut facility is gone
            } else {
                PortalGlobalShortcut& owner = *context->owner;
                const std::string problem = "The desktop portal did not take the shortcut: " + error_text(error);
                if (context->generation == owner.m_generation) owner.set_status("", problem);
            }
            delete context;
        },
        new CallContext{this, m_generation});
}

void PortalGlobalShortcut::on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                                       GVariant* parameters, gpointer data) {
    auto& request = *static_cast<Request*>(data);
    // Portal response codes are 0 for success, 1 for cancelled by the user and 2 for ended
    // otherwise. answered() splits its messages the same way.
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    request.owner->answered(request, response, results);
    g_variant_unref(results);
}

void PortalGlobalShortcut::answered(Request& request, unsigned response, GVariant* results) {
    // The step and the generation check are read before forget(), which destroys the Request that
    // `request` refers to.
    const Step step = request.step;
    const bool current = request.generation == m_generation;
    forget(request);
    const char* session = nullptr;
    // The handle is accepted typed either as a string or as an object path. `session` points into
    // `results`, which on_response keeps alive until this method returns.
    const bool has_session = step == Step::CreateSession && response == 0 &&
                             (g_variant_lookup(results, "session_handle", "&s", &session) ||
                              g_variant_lookup(results, "session_handle", "&o", &session));
    if (!current) {
        // A session opened for a shortcut that has since been replaced holds nothing of ours.
        if (has_session) close_session(session);
        return;
    }
    if (response != 0) {
        set_status("",
                   response == 1 ? "The desktop's shortcut request was cancelled" : "The desktop refused the shortcut");
        return;
    }
    if (step == Step::CreateSession) {
        if (!has_session) {
            set_status("", "The desktop portal opened no session for the shortcut");
            return;
        }
        session_created(session);
        return;
    }
    // Bind's results list the shortcuts the desktop actually bound. If the list is missing, it is
    // reported as no shortcut bound.
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (!shortcuts) {
        set_status("", "The desktop bound no shortcut");
        return;
    }
    shortcuts_bound(shortcuts);
    g_variant_unref(shortcuts);
}

void PortalGlobalShortcut::session_created(const std::string& session) {
    m_session = session;
    send_request(Step::BindShortcuts);
}

// Also reached from ShortcutsChanged, so a later rebinding by the desktop replaces the trigger in
// the same way.
void PortalGlobalShortcut::shortcuts_bound(GVariant* shortcuts) {
    if (auto trigger = our_trigger(shortcuts))
        set_status(*trigger, "");
    else
        set_status("", "The desktop bound no shortcut");
}

// No cancellable and no callback, so the call still goes out from the destructor and its answer is
// ignored.
void PortalGlobalShortcut::close_session(const std::string& session) {
    g_dbus_connection_call(m_bus, kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

void PortalGlobalShortcut::forget(Request& request) {
    g_dbus_connection_signal_unsubscribe(m_bus, request.subscription);
    m_requests.remove_if([&](const Request& r) { return &r == &request; });
}

// Notifies on every call, even when the values are unchanged. Any problem is also written to
// stderr.
void PortalGlobalShortcut::set_status(std::string trigger, std::string problem) {
    m_status.trigger = std::move(trigger);
    m_status.problem = std::move(problem);
    if (!m_status.problem.empty()) std::cerr << "Global shortcut: " << m_status.problem << std::endl;
    if (m_on_status_changed) m_on_status_changed();
}

void PortalGlobalShortcut::on_portal_signal(GDBusConnection*, const char*, const char* path, const char* interface,
                                            const char* member, GVariant* parameters, gpointer data) {
    auto& self = *static_cast<PortalGlobalShortcut*>(data);
    // Signals that arrive while no session is open are ignored, including a Closed for a session
    // that unregister_all() already gave up.
    if (self.m_session.empty()) return;
    const std::string_view signal = member;
    if (g_strcmp0(interface, "org.freedesktop.portal.Session") == 0 && signal == "Closed") {
        // Only a Closed for our own session clears it. Other programs' sessions close on the same
        // bus.
        if (self.m_session == path) {
            self.m_session.clear();
            self.set_status("", "The desktop closed the shortcut's session");
        }
        return;
    }
    if (g_strcmp0(interface, kShortcutsInterface) != 0) return;
    // Deactivated (the keys let go) is not listened to: one toggle per press.
    if (signal == "Activated" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
        const char* session = nullptr;
        const char* id = nullptr;
        // The timestamp and options are skipped by passing nullptr for them.
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        if (self.m_session == session && g_strcmp0(id, kShortcutId) == 0 && self.m_on_activated) self.m_on_activated();
        return;
    }
    if (signal == "ShortcutsChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
        const char* session = nullptr;
        GVariant* shortcuts = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
        if (self.m_session == session) self.shortcuts_bound(shortcuts);
        g_variant_unref(shortcuts);
    }
}

}  // namespace zoralt
