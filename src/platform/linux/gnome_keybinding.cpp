/*
 * Keeps the global shortcut as a GNOME custom keybinding in GSettings. Each register or unregister
 * reads the media-keys "custom-keybindings" path list, then opens each listed path with the
 * custom-keybinding schema to find the entry recognised as ours by its name and command. When no
 * entry matches, the first free customN path is taken. register_shortcut writes name, command and
 * binding, and only then appends a new path to the list; unregister_all empties the binding of an
 * existing entry. The schema source and backend from construction are referenced for the object's
 * life and passed to every open, so tests can supply their own.
 */
#include "platform/linux/gnome_keybinding.h"

#include <gio/gio.h>

#include <algorithm>
#include <set>
#include <vector>

#include "model/shortcut_triggers.h"

namespace zoralt {
namespace {

constexpr const char* kMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kCustomSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kCustomFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
constexpr const char* kName = "Zoralt";

// GSettings refuses (with a critical warning, and no object) a path that does not begin and end
// with "/" or that holds "//": such entries in the user's list are left alone.
bool usable_path(std::string_view path) {
    // The size check rejects "/" alone; "/a//b/" and "/a/b" are skipped too.
    return path.size() > 1 && path.front() == '/' && path.back() == '/' && path.find("//") == std::string_view::npos;
}

GSettingsSchema* lookup(GSettingsSchemaSource* source, const char* id) {
    // A null source means the system default; TRUE lets the lookup search parent sources as well.
    if (!source) source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

GSettings* open_settings(GSettingsSchemaSource* source, GSettingsBackend* backend, const char* id, const char* path) {
    GSettingsSchema* schema = lookup(source, id);
    if (!schema) return nullptr;
    // A null backend selects GSettings' default store. A null path suits the fixed-path media-keys
    // schema, while the relocatable custom schema needs the entry's path.
    GSettings* settings = g_settings_new_full(schema, backend, path);
    g_settings_schema_unref(schema);
    return settings;
}

std::vector<std::string> custom_paths(GSettings* media_keys) {
    std::vector<std::string> paths;
    gchar** list = g_settings_get_strv(media_keys, "custom-keybindings");
    // Each string is copied before g_strfreev frees the list; a null list yields no paths.
    for (gchar** item = list; item && *item; ++item) paths.emplace_back(*item);
    g_strfreev(list);
    return paths;
}

std::string read_string(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// Ours: the name we give it and a command that toggles through a companion, wherever the launcher
// was installed when it was made.
bool is_ours(const std::string& name, const std::string& command) {
    // Any install folder matches as long as the command names the companion and ends as
    // toggle_command() builds it. An entry named "Zoralt" with some other command counts as the
    // user's, and a new path is made instead.
    return name == kName && command.find("zoralt-call") != std::string::npos && command.ends_with(" toggle_spotlight");
}

}  // namespace

std::string toggle_command(const std::filesystem::path& companion) {
    // g_shell_quote wraps the path in single quotes, so "/opt/my apps/zoralt-call" becomes
    // "'/opt/my apps/zoralt-call' toggle_spotlight".
    gchar* quoted = g_shell_quote(companion.c_str());
    std::string command = std::string(quoted) + " toggle_spotlight";
    g_free(quoted);
    return command;
}

bool GnomeKeybinding::available(GSettingsSchemaSource* source) {
    GSettingsSchema* media_keys = lookup(source, kMediaKeysSchema);
    GSettingsSchema* custom = lookup(source, kCustomSchema);
    // Both schemas are required, and each reference the lookups took is released.
    const bool found = media_keys && custom;
    if (media_keys) g_settings_schema_unref(media_keys);
    if (custom) g_settings_schema_unref(custom);
    return found;
}

GnomeKeybinding::GnomeKeybinding(std::string command, GSettingsSchemaSource* source, GSettingsBackend* backend)
    : m_command(std::move(command)),
      m_source(source ? g_settings_schema_source_ref(source) : nullptr),
      m_backend(backend ? static_cast<GSettingsBackend*>(g_object_ref(backend)) : nullptr) {}

GnomeKeybinding::~GnomeKeybinding() {
    if (m_source) g_settings_schema_source_unref(m_source);
    if (m_backend) g_object_unref(m_backend);
}

std::string GnomeKeybinding::our_path(bool& is_new) const {
    GSettings* media_keys = open_settings(m_source, m_backend, kMediaKeysSchema, nullptr);
    const std::vector<std::string> paths = custom_paths(media_keys);
    g_object_unref(media_keys);
    // The first listed entry that is ours wins.
    for (const std::string& path : paths) {
        if (!usable_path(path)) continue;
        GSettings* entry = open_settings(m_source, m_backend, kCustomSchema, path.c_str());
        const bool ours = is_ours(read_string(entry, "name"), read_string(entry, "command"));
        g_object_unref(entry);
        if (ours) {
            is_new = false;
            return path;
        }
    }
    // The first customN that the list does not hold yet.
    const std::set<std::string> taken(paths.begin(), paths.end());
    // The list is finite, so a free name always turns up; with custom0/ and custom2/ taken,
    // custom1/ is returned.
    for (unsigned n = 0;; ++n) {
        std::string path = kCustomFolder;
        path.append("custom").append(std::to_string(n)).append("/");
        if (!taken.contains(path)) {
            is_new = true;
            return path;
        }
    }
}

Status GnomeKeybinding::write(const std::string& path, const std::string& binding) {
    GSettings* entry = open_settings(m_source, m_backend, kCustomSchema, path.c_str());
    // The && stops at the first key that fails to write.
    const bool written = g_settings_set_string(entry, "name", kName) &&
                         g_settings_set_string(entry, "command", m_command.c_str()) &&
                         g_settings_set_string(entry, "binding", binding.c_str());
    g_object_unref(entry);
    if (!written) return fail("GNOME's keybinding settings cannot be written");
    return ok_status();
}

Status GnomeKeybinding::register_shortcut(const Shortcut& shortcut) {
    // The schemas are checked before anything is opened, because GSettings would otherwise end the
    // process.
    if (!available(m_source)) return fail("GNOME's keybinding settings are not installed");
    bool is_new = false;
    const std::string path = our_path(is_new);
    const std::string accelerator = gtk_accelerator(shortcut);
    // An existing entry is updated in place, and the list is left untouched in that case.
    Status written = write(path, accelerator);
    if (written && is_new) {
        // Listed only once its keys are set: GNOME never sees a nameless entry of ours.
        GSettings* media_keys = open_settings(m_source, m_backend, kMediaKeysSchema, nullptr);
        // The list is read again here rather than reusing our_path's copy.
        std::vector<std::string> paths = custom_paths(media_keys);
        paths.push_back(path);
        std::vector<const char*> list;
        for (const std::string& p : paths) list.push_back(p.c_str());
        list.push_back(nullptr);
        if (!g_settings_set_strv(media_keys, "custom-keybindings", list.data()))
            written = fail("GNOME's keybinding list cannot be written");
        g_object_unref(media_keys);
    }
    // Flushes pending writes to the backend before returning.
    g_settings_sync();
    // After a failure nothing counts as bound, so status shows no trigger and unregister_all does
    // nothing.
    m_accelerator = written ? accelerator : "";
    m_problem = written ? "" : written.error();
    return written;
}

void GnomeKeybinding::unregister_all() {
    // When nothing is bound there is nothing to clear.
    if (m_accelerator.empty() || !available(m_source)) return;
    bool is_new = false;
    const std::string path = our_path(is_new);
    // A new path means no entry of ours exists, so nothing is written; a failed write is ignored.
    if (!is_new) (void)write(path, "");
    g_settings_sync();
    m_accelerator.clear();
}

ShortcutStatus GnomeKeybinding::status() const {
    // Reports the last registration's result: unregister_all clears the trigger but leaves the
    // problem text.
    return {.way = ShortcutStatus::Way::GnomeKeybinding, .trigger = m_accelerator, .problem = m_problem};
}

}  // namespace zoralt
