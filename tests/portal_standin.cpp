// A stand-in for a desktop's portal back end: owns org.freedesktop.impl.portal.desktop.test and
// implements org.freedesktop.impl.portal.GlobalShortcuts (version 1) behind the real
// xdg-desktop-portal, on the test's private bus. A control interface lets the test read what was
// asked and press the keys.
//
// Shortcuts are bound to their preferred trigger unless the test has chosen another one (as a user
// would in the desktop's dialog).
#include <gio/gio.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kXml = R"xml(
<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.zoralt.Test.Standin">
    <method name="Binds"><arg type="a(ss)" direction="out"/></method>
    <method name="ClosedSessions"><arg type="as" direction="out"/></method>
    <method name="Emit">
      <arg type="s" name="member" direction="in"/><arg type="o" name="session" direction="in"/>
      <arg type="s" name="id" direction="in"/>
    </method>
    <method name="ChooseTrigger"><arg type="s" name="trigger" direction="in"/></method>
    <method name="ChangeTrigger">
      <arg type="o" name="session" direction="in"/><arg type="s" name="trigger" direction="in"/>
    </method>
  </interface>
</node>)xml";

constexpr const char* kSessionXml = R"xml(
<node>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

struct Standin {
    // The session-bus connection from main, also used to unregister session objects on Close.
    GDBusConnection* bus = nullptr;
    // Parsed kXml, whose two interfaces are both registered at the portal path.
    GDBusNodeInfo* node = nullptr;
    // Parsed kSessionXml; its first interface is registered once per created session.
    GDBusNodeInfo* session_node = nullptr;
    // Trigger set by ChooseTrigger; while empty, each shortcut is bound to its own preferred
    // trigger.
    std::string chosen_trigger;
    // One pair per shortcut in every BindShortcuts call, in arrival order, returned unchanged by
    // Binds; it keeps the preferred trigger, not the one bound.
    std::vector<std::pair<std::string, std::string>> binds;  // (session, preferred trigger)
    // Registration ids from g_dbus_connection_register_object, kept so that Close can unregister
    // the matching object.
    std::map<std::string, unsigned> sessions;                // open session -> registration
    // Session paths in the order they were closed, returned by ClosedSessions.
    std::vector<std::string> closed;
};

// One global instance, because every handler is registered with null user data.
Standin standin;

// Answers the read-only "version" property of every interface here with 1.
GVariant* version_property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
    return g_variant_new_uint32(1);
}

// Handles calls on a session object: Close unregisters it and records its path, and a path that is
// not open (for example one already closed) is ignored but still answered with success.
void session_call(GDBusConnection*, const char*, const char* path, const char*, const char* method, GVariant*,
                  GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "Close") == 0) {
        if (auto found = standin.sessions.find(path); found != standin.sessions.end()) {
            g_dbus_connection_unregister_object(standin.bus, found->second);
            standin.sessions.erase(found);
            standin.closed.emplace_back(path);
        }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// No set_property handler is needed, since the only property is read-only.
const GDBusInterfaceVTable kSessionVtable = {session_call, version_property, nullptr, {}};

// What the desktop bound, for each shortcut asked: the trigger chosen, else the preferred one.
GVariant* bind(const char* session, GVariant* shortcuts) {
    // The "shortcuts" list of the reply: one (id, properties) entry per shortcut asked, in the
    // same order.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    // id is borrowed from shortcuts, which the caller keeps alive until bind returns, while
    // properties is a new reference released at the end of each pass.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        const char* description = "";
        const char* preferred = "";
        // A missing key leaves the empty default, so a shortcut with no description is bound with
        // an empty one.
        g_variant_lookup(properties, "description", "&s", &description);
        g_variant_lookup(properties, "preferred_trigger", "&s", &preferred);
        standin.binds.emplace_back(session, preferred);
        // Example: with no trigger chosen and a preferred "CTRL+ALT+Z", that is the bound trigger;
        // after ChooseTrigger("F12") every later shortcut is bound to "F12", whatever it prefers.
        const std::string trigger = standin.chosen_trigger.empty() ? preferred : standin.chosen_trigger;
        GVariantBuilder bound;
        g_variant_builder_init(&bound, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&bound, "{sv}", "description", g_variant_new_string(description));
        g_variant_builder_add(&bound, "{sv}", "trigger_description", g_variant_new_string(trigger.c_str()));
        // Adding the nested builder ends it and copies id into the list.
        g_variant_builder_add(&list, "(sa{sv})", id, &bound);
        g_variant_unref(properties);
    }
    return g_variant_builder_end(&list);
}

// Serves both interfaces at the portal path, dispatching on the method name alone since no name
// occurs in both; portal methods answer response 0 with the results dictionary built below.
void call(GDBusConnection* bus, const char*, const char*, const char*, const char* method, GVariant* parameters,
          GDBusMethodInvocation* invocation, gpointer) {
    const std::string name = method;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (name == "CreateSession") {
        const char* session = nullptr;
        // Null pointers skip the request handle, app id and options; only the session path is
        // used.
        g_variant_get(parameters, "(&o&o&s@a{sv})", nullptr, &session, nullptr, nullptr);
        // Puts a Session object at the path the front end chose, so that it can later call Close
        // there.
        standin.sessions[session] = g_dbus_connection_register_object(bus, session, standin.session_node->interfaces[0],
                                                                      &kSessionVtable, nullptr, nullptr, nullptr);
        // The 1.16 front end copies this list into its answer.
        g_variant_builder_add(&results, "{sv}", "shortcuts",
                              g_variant_new_array(G_VARIANT_TYPE("(sa{sv})"), nullptr, 0));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
    } else if (name == "BindShortcuts") {
        const char* session = nullptr;
        GVariant* shortcuts = nullptr;
        // The shortcuts are taken as a new reference and released once bind has copied what it
        // needs.
        g_variant_get(parameters, "(&o&o@a(sa{sv})&s@a{sv})", nullptr, &session, &shortcuts, nullptr, nullptr);
        g_variant_builder_add(&results, "{sv}", "shortcuts", bind(session, shortcuts));
        g_variant_unref(shortcuts);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
    } else if (name == "ListShortcuts") {
        // Answers with an empty results dictionary, without a "shortcuts" entry.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
    } else if (name == "Binds") {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(ss)"));
        for (const auto& [session, trigger] : standin.binds)
            g_variant_builder_add(&list, "(ss)", session.c_str(), trigger.c_str());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &list));
    } else if (name == "ClosedSessions") {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const auto& session : standin.closed) g_variant_builder_add(&list, "s", session.c_str());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    } else if (name == "Emit") {
        const char* member = nullptr;
        const char* session = nullptr;
        const char* id = nullptr;
        g_variant_get(parameters, "(&s&o&s)", &member, &session, &id);
        // Sends the named signal from the portal path to no particular destination, with the
        // session, the shortcut id, the current wall-clock time in microseconds and empty options.
        g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.impl.portal.GlobalShortcuts", member,
                                      g_variant_new("(ost@a{sv})", session, id, g_get_real_time(),
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "ChooseTrigger") {
        const char* trigger = nullptr;
        g_variant_get(parameters, "(&s)", &trigger);
        // Stays in force for every later BindShortcuts until the next ChooseTrigger; an empty
        // string brings back the preferred triggers.
        standin.chosen_trigger = trigger;
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "ChangeTrigger") {
        const char* session = nullptr;
        const char* trigger = nullptr;
        // Models the user changing a trigger in the desktop's settings: chosen_trigger stays
        // untouched, so later binds are unaffected.
        g_variant_get(parameters, "(&o&s)", &session, &trigger);
        GVariantBuilder bound;
        g_variant_builder_init(&bound, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&bound, "{sv}", "description", g_variant_new_string("Show or hide Zoralt"));
        g_variant_builder_add(&bound, "{sv}", "trigger_description", g_variant_new_string(trigger));
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
        // Always reports the single shortcut "toggle", with a fixed description and the new
        // trigger.
        g_variant_builder_add(&list, "(sa{sv})", "toggle", &bound);
        g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.impl.portal.GlobalShortcuts", "ShortcutsChanged",
                                      g_variant_new("(oa(sa{sv}))", session, &list), nullptr);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
        // Any other name is answered with an error instead of being left without a reply.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
}

const GDBusInterfaceVTable kVtable = {call, version_property, nullptr, {}};

}  // namespace

int main() {
    GError* error = nullptr;
    // Connects to whatever session bus the environment names, which in the tests is their private
    // one.
    standin.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!standin.bus) {
        g_printerr("portal_standin: %s\n", error->message);
        return 1;
    }
    standin.node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    standin.session_node = g_dbus_node_info_new_for_xml(kSessionXml, nullptr);
    // Registers each interface of kXml at the portal path, stopping at the array's null
    // terminator.
    for (int i = 0; standin.node->interfaces[i]; ++i)
        g_dbus_connection_register_object(standin.bus, "/org/freedesktop/portal/desktop", standin.node->interfaces[i],
                                          &kVtable, nullptr, nullptr, nullptr);
    // The name last: the test and the front end take it as the sign that everything is in place.
    g_bus_own_name_on_connection(standin.bus, "org.freedesktop.impl.portal.desktop.test", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 nullptr, nullptr, nullptr, nullptr);
    // Runs until the process is ended from outside; nothing here quits the loop.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
