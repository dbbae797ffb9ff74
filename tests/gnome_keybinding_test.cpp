// GNOME's custom keybinding against the desktop's real schemas, compiled into a private folder,
// with the settings in a private key file: never the user's dconf.
#include "platform/linux/gnome_keybinding.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/shortcut_registrar.h"
#include "support/child_process.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Schemas are copied from this folder; SetUp fails the test when the media-keys schema is missing
// here.
constexpr const char* kSystemSchemas = "/usr/share/glib-2.0/schemas";
// With the backend rooted at "/", a settings path becomes a key file group named by that path
// without its outer slashes, so the media-keys keys sit in this group.
constexpr const char* kMediaKeysGroup = "org/gnome/settings-daemon/plugins/media-keys";
// Each custom keybinding lives under this path plus a name such as custom0/; entry() turns that
// into a key file group.
constexpr const char* kCustomFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// A schema folder of the test's own, compiled from the given files of the system's folder.
GSettingsSchemaSource* compiled_schemas(const fs::path& folder, const std::vector<std::string>& files) {
    fs::create_directories(folder);
    for (const auto& file : files) fs::copy_file(fs::path(kSystemSchemas) / file, folder / file);
    const auto compiled = testing::run_program({"glib-compile-schemas", folder.string()});
    EXPECT_EQ(compiled.code, 0);
    GError* error = nullptr;
    // With no parent source, only the copied schemas are visible, so a folder compiled without the
    // media-keys file lacks that schema entirely.
    GSettingsSchemaSource* source = g_settings_schema_source_new_from_directory(folder.c_str(), nullptr, TRUE, &error);
    // EXPECT rather than ASSERT because the function returns a value; on failure the test goes on
    // with a null source.
    EXPECT_NE(source, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    return source;
}

// Each test gets its own temporary folder for the compiled schemas and the key file; the fixture
// owns the schema source and the backend and releases both in TearDown.
class GnomeKeybindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(kSystemSchemas) / "org.gnome.settings-daemon.plugins.media-keys.gschema.xml"))
            << "scripts/setup.sh --test installs gnome-settings-daemon-common";
        // The media-keys schema is compiled together with the enums file into the test's own
        // schemas folder.
        m_source = compiled_schemas(
            m_dir.path() / "schemas",
            {"org.gnome.settings-daemon.plugins.media-keys.gschema.xml", "org.gnome.settings-daemon.enums.xml"});
    }
    void TearDown() override {
        if (m_backend) g_object_unref(m_backend);
        if (m_source) g_settings_schema_source_unref(m_source);
    }

    // The key file a user's settings start from, then the store over it.
    void start_settings(const std::string& content = "") {
        // The file is written before the backend opens it, so the backend starts from this
        // content; the empty default means no settings yet.
        testing::write_text_file(keyfile(), content);
        m_backend = g_keyfile_settings_backend_new(keyfile().c_str(), "/", nullptr);
    }
    fs::path keyfile() const { return m_dir.path() / "settings" / "keyfile"; }

    // Every binding in one test shares the fixture's source and backend, so a later binding sees
    // what an earlier one stored.
    GnomeKeybinding binding(const std::string& command) { return GnomeKeybinding(command, m_source, m_backend); }

    // What the store holds, read as text from the file GNOME's own tools would read.
    std::string stored(const std::string& group, const std::string& key) const {
        // The file is read afresh on each call, so it shows only what the backend has written to
        // disk; a missing file or key gives an empty string.
        GKeyFile* file = g_key_file_new();
        std::string value;
        if (g_key_file_load_from_file(file, keyfile().c_str(), G_KEY_FILE_NONE, nullptr)) {
            // Values are GVariant text, so a stored string keeps its quotes, as in 'Zoralt'.
            gchar* raw = g_key_file_get_value(file, group.c_str(), key.c_str(), nullptr);
            value = raw ? raw : "";
            g_free(raw);
        }
        g_key_file_free(file);
        return value;
    }
    // entry("custom1") gives
    // org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1.
    static std::string entry(const std::string& name) { return std::string(kCustomFolder).substr(1) + name; }

    TempDir m_dir;
    GSettingsSchemaSource* m_source = nullptr;
    GSettingsBackend* m_backend = nullptr;
};

// One existing user binding, custom0, runs gnome-terminal on Super+T and is listed in
// custom-keybindings; the tests check it stays untouched.
const std::string kUsersOwn = std::string("[") + kMediaKeysGroup + "]\n" + "custom-keybindings=['" + kCustomFolder +
                              "custom0/']\n" + "\n[" + std::string(kCustomFolder).substr(1) + "custom0]\n" +
                              "name='Terminal'\ncommand='gnome-terminal'\nbinding='<Super>t'\n";

TEST_F(GnomeKeybindingTest, AddsOursNamedZoraltBesideTheUsersOwnBindings) {
    start_settings(kUsersOwn);
    // The folder holds a blank, so the command must be quoted for the shell-style split checked
    // below.
    const std::string command = toggle_command("/opt/my apps/zoralt-call");
    auto ours = binding(command);
    ASSERT_TRUE(ours.register_shortcut({kModAlt, Key::Space}));

    // Ours is appended as custom1 after the user's custom0 rather than replacing it.
    EXPECT_EQ(stored(kMediaKeysGroup, "custom-keybindings"),
              std::string("['") + kCustomFolder + "custom0/', '" + kCustomFolder + "custom1/']");
    EXPECT_EQ(stored(entry("custom1"), "name"), "'Zoralt'");
    EXPECT_EQ(stored(entry("custom1"), "binding"), "'<Alt>space'");
    EXPECT_EQ(stored(entry("custom0"), "name"), "'Terminal'");
    EXPECT_EQ(stored(entry("custom0"), "command"), "'gnome-terminal'");
    EXPECT_EQ(stored(entry("custom0"), "binding"), "'<Super>t'");
    const ShortcutStatus status = ours.status();
    EXPECT_EQ(status.way, ShortcutStatus::Way::GnomeKeybinding);
    EXPECT_EQ(status.trigger, "<Alt>space");

    // The desktop splits the command as a shell would: the folder with a blank stays one word.
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr));
    EXPECT_EQ(std::vector<std::string>(argv, argv + g_strv_length(argv)),
              (std::vector<std::string>{"/opt/my apps/zoralt-call", "toggle_spotlight"}));
    g_strfreev(argv);
}

TEST_F(GnomeKeybindingTest, AChangedShortcutUpdatesOursInPlaceAcrossStarts) {
    start_settings(kUsersOwn);
    {
        // The inner scope ends this binding and its registrar before the later start.
        auto ours = binding(toggle_command("/usr/bin/zoralt-call"));
        ShortcutRegistrar registrar(ours);
        ASSERT_TRUE(registrar.register_text("Alt+Space"));
        ASSERT_TRUE(registrar.register_text("Control+Shift+K"));
    }
    // A later start, from a launcher installed elsewhere, finds the same entry.
    auto moved = binding(toggle_command("/opt/zoralt/zoralt-call"));
    ShortcutRegistrar registrar(moved);
    ASSERT_TRUE(registrar.register_text("Super+Space"));

    // Still two entries: every registration, across both starts, reused custom1.
    EXPECT_EQ(stored(kMediaKeysGroup, "custom-keybindings"),
              std::string("['") + kCustomFolder + "custom0/', '" + kCustomFolder + "custom1/']");
    EXPECT_EQ(stored(entry("custom1"), "binding"), "'<Super>space'");
    // The path is single-quoted inside the command, so GVariant writes the whole string in double
    // quotes; the command also follows the launcher to its new folder.
    EXPECT_EQ(stored(entry("custom1"), "command"), "\"'/opt/zoralt/zoralt-call' toggle_spotlight\"");
    EXPECT_EQ(stored(entry("custom0"), "binding"), "'<Super>t'");
}

TEST_F(GnomeKeybindingTest, WithoutTheSchemasItIsNotAvailableAndRefusesCleanly) {
    // Compiled from the enums file alone, so this source has no media-keys schema.
    GSettingsSchemaSource* other = compiled_schemas(m_dir.path() / "other", {"org.gnome.settings-daemon.enums.xml"});
    start_settings();
    EXPECT_TRUE(GnomeKeybinding::available(m_source));
    EXPECT_FALSE(GnomeKeybinding::available(other));
    GnomeKeybinding without(toggle_command("/usr/bin/zoralt-call"), other, m_backend);
    const Status registered = without.register_shortcut({kModAlt, Key::Space});
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), "GNOME's keybinding settings are not installed");
    // Holds when the key file has no custom-keybindings list, meaning the refused registration
    // wrote nothing.
    EXPECT_FALSE(fs::exists(keyfile()) && !stored(kMediaKeysGroup, "custom-keybindings").empty());
    // This source belongs to the test, not the fixture, so the test releases it.
    g_settings_schema_source_unref(other);
}

}  // namespace
}  // namespace zoralt
