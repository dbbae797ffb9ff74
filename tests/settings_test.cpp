// The settings file, the two settings commands' rules, and the window operations built on them.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "services/settings.h"
#include "services/spotlight.h"
#include "support/files.h"
#include "support/system_texts.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

using testing::write_text_file;

// The exact text render_config_file produces for a default AppConfig: two-space indent, keys in
// the order shortcut, hide_on_blur, theme, autostart, and no trailing newline. Several tests
// compare the file byte for byte against it, so any change to the renderer's layout must change
// this constant too.
constexpr const char* kDefaultFile =
    "{\n  \"shortcut\": \"Alt+Space\",\n  \"hide_on_blur\": true,\n  \"theme\": \"system\",\n  \"autostart\": true\n}";

TEST(ConfigFile, RendersTheExactLayout) {
    EXPECT_EQ(render_config_file(AppConfig{}), kDefaultFile);
    AppConfig custom{"Control+Shift+Space", false, "ünïcode \"quoted\"\n", false};
    EXPECT_EQ(render_config_file(custom),
              "{\n  \"shortcut\": \"Control+Shift+Space\",\n  \"hide_on_blur\": false,\n"
              "  \"theme\": \"ünïcode \\\"quoted\\\"\\n\",\n  \"autostart\": false\n}");
    EXPECT_EQ(parse_config_file(render_config_file(custom)), custom);
}

// Rules of the parser. Missing hide_on_blur and autostart default to true. Unknown keys are
// ignored in any order, and whitespace before or after the object is allowed. Rejected: text after
// the object, a second object, a byte-order mark, a wrong type or null, a repeated key, a missing
// shortcut or theme, a non-object top level, invalid UTF-8, empty input and truncated input.
TEST(ConfigFile, LoadsOnlyWholeValidRecords) {
    // AppConfig{} renders as kDefaultFile, so the case with leading whitespace must parse back to
    // this value.
    const AppConfig defaults;
    const AppConfig custom{"Ctrl+K", false, "dark", false};
    const struct {
        std::string text;
        // nullopt means the whole file is refused; no partially filled config is ever returned.
        std::optional<AppConfig> expected;
    } cases[] = {
        {R"({"shortcut":"Ctrl+K","hide_on_blur":false,"theme":"dark","autostart":false})", custom},
        {R"({"shortcut":"Ctrl+K","theme":"dark"})", AppConfig{"Ctrl+K", true, "dark", true}},
        {R"({"theme":"dark","shortcut":"Ctrl+K","hide_on_blur":false,"autostart":false,"extra":[1]})", custom},
        {std::string(R"({"shortcut":"Ctrl+K","hide_on_blur":false,"theme":"dark","autostart":false})") + "\n\n \t\r\n",
         custom},
        {" \n" + std::string(kDefaultFile), defaults},
        {R"({"shortcut":"Ctrl+K","theme":"dark"}x)", std::nullopt},
        {R"({"shortcut":"Ctrl+K","theme":"dark"}{})", std::nullopt},
        {"\xEF\xBB\xBF"
         R"({"shortcut":"Ctrl+K","theme":"dark"})",
         std::nullopt},
        {R"({"shortcut":"Ctrl+K","theme":"dark","autostart":"true"})", std::nullopt},
        {R"({"shortcut":"Ctrl+K","theme":"dark","hide_on_blur":null})", std::nullopt},
        {R"({"shortcut":"Ctrl+K","shortcut":"Alt+K","theme":"dark"})", std::nullopt},
        {R"({"shortcut":"Ctrl+K"})", std::nullopt},
        {R"({"theme":"dark"})", std::nullopt},
        {R"(["Ctrl+K"])", std::nullopt},
        {"{\"shortcut\":\"Ctrl+K\xFF\",\"theme\":\"dark\"}", std::nullopt},
        {"", std::nullopt},
        {"{\"shortcut\":\"Ctrl+K\",\"theme\":\"dark\"", std::nullopt},
    };
    // The streamed text names the failing case, because the table has no case labels.
    for (const auto& c : cases) EXPECT_EQ(parse_config_file(c.text), c.expected) << c.text;
}

// Keys are tracked per object. A "theme" nested in "extra" neither clashes with nor stands in for
// the top-level theme, but a repeat inside the nested object still rejects the whole file.
TEST(ConfigFile, DuplicateKeysInNestedObjectsDoNotLeakAcrossObjects) {
    EXPECT_EQ(parse_config_file(R"({"extra":{"theme":1},"shortcut":"K","theme":"t"})"),
              (AppConfig{"K", true, "t", true}));
    EXPECT_EQ(parse_config_file(R"({"extra":{"a":1,"a":2},"shortcut":"K","theme":"t"})"), std::nullopt);
}

// Settings is wired to fakes, with a real ShortcutRegistrar in front of the fake shortcut
// facility. Members are constructed in declaration order, and each later member takes references
// to earlier ones, so this order must be kept.
class SettingsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    FakeUserFolders folders;
    FakeGlobalShortcut facility;
    ShortcutRegistrar registrar{facility};
    FakeAutostart autostart;
    Settings settings{folders, registrar, autostart};

    // The nested folders under the fresh temporary directory do not exist beforehand. In
    // UpdateRegistersAppliesAutostartThenWrites, update_config is the only writer, so it must
    // create them itself.
    void SetUp() override { folders.data = dir.path() / "nested" / "app.kelvane.zoralt"; }
    std::filesystem::path file() const { return *folders.data / "zor_config.json"; }
};

// autostart is taken from the real autostart entry whenever that entry can be asked. The file's
// own autostart value is used only when the entry cannot be asked, and the defaults are used when
// there is no file.
TEST_F(SettingsTest, GetConfigAnswersTheRealAutostartState) {
    // AppConfig{} has autostart true, but the entry initially reports false, and that answer wins.
    EXPECT_EQ(settings.get_config(), (AppConfig{"Alt+Space", true, "system", false}));
    autostart.entry = true;
    write_text_file(file(), R"({"shortcut":"Ctrl+K","theme":"dark","autostart":false})");
    EXPECT_EQ(settings.get_config(), (AppConfig{"Ctrl+K", true, "dark", true}));
    autostart.answerable = false;  // the file's value stays when the entry cannot be asked
    EXPECT_EQ(settings.get_config().autostart, false);
}

// The order is: register the shortcut, then make autostart match config.autostart, then write the
// rendered file. The theme is stored as given, without validation.
TEST_F(SettingsTest, UpdateRegistersAppliesAutostartThenWrites) {
    const AppConfig config{"Control+Shift+K", false, "a theme nobody knows", false};
    autostart.entry = true;
    ASSERT_TRUE(settings.update_config(config).ok());
    // unregister_all comes before register, so the facility never holds two shortcuts at once.
    EXPECT_EQ(facility.calls, (std::vector<std::string>{"unregister_all", "register"}));
    EXPECT_EQ(facility.registered, (Shortcut{kModControl | kModShift, Key::K}));
    // disable is called because config.autostart is false, even though the entry was enabled.
    EXPECT_EQ(autostart.calls, std::vector<std::string>{"disable"});
    EXPECT_EQ(read_file(file()), render_config_file(config));
    EXPECT_EQ(settings.get_config(), config);
}

TEST_F(SettingsTest, AShortcutThatDoesNotParseChangesNothing) {
    // The first update registers Alt+Space and writes kDefaultFile. The call logs are then cleared
    // so the assertions below see only the failed update.
    ASSERT_TRUE(settings.update_config(AppConfig{}).ok());
    facility.calls.clear();
    autostart.calls.clear();
    // "Alt+Shift" has no main key. Parsing happens before anything is touched, and the error nests
    // the parser's message after a prefix that quotes the text.
    const auto result = settings.update_config(AppConfig{"Alt+Shift", true, "x", false});
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("Invalid shortcut format 'Alt+Shift': Invalid hotkey format: "));
    EXPECT_TRUE(facility.calls.empty());
    EXPECT_EQ(facility.registered, (Shortcut{kModAlt, Key::Space}));  // the old one stays
    EXPECT_TRUE(autostart.calls.empty());
    // The file is still the one written by the first update, byte for byte.
    EXPECT_EQ(read_file(file()), kDefaultFile);
}

// The file and the held shortcut are set directly, so this failure is seen from a state that
// Settings did not build itself.
TEST_F(SettingsTest, AShortcutHeldElsewhereLeavesNoneAndWritesNothing) {
    write_text_file(file(), kDefaultFile);
    facility.registered = Shortcut{kModAlt, Key::Space};
    facility.refuse_with = "HotKey already registered: Ctrl+K";
    const auto result = settings.update_config(AppConfig{"Ctrl+K", true, "system", false});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to register shortcut 'Ctrl+K': HotKey already registered: Ctrl+K");
    // The unregister_all that runs before the refused register removed the old shortcut, and
    // nothing replaced it.
    EXPECT_EQ(facility.registered, std::nullopt);
    EXPECT_TRUE(autostart.calls.empty());
    // get_config still reads the old file, which shows that nothing was written after the refusal.
    EXPECT_EQ(settings.get_config().shortcut, "Alt+Space");
}

// The shortcut and autostart take effect before the write, and they are not undone when the write
// fails.
TEST_F(SettingsTest, WriteFailuresAreReportedAfterShortcutAndAutostartApplied) {
    // An empty data folder makes the folder lookup fail. That failure is reported as its own
    // message, not as an I/O error.
    folders.data.reset();
    auto result = settings.update_config(AppConfig{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unable to resolve configuration directory");
    // enable is called because AppConfig{}.autostart is true; it is the only entry because this is
    // the fixture's first update.
    EXPECT_EQ(autostart.calls, std::vector<std::string>{"enable"});
    EXPECT_TRUE(facility.registered.has_value());

    // A data folder path that runs through a regular file cannot be created or written.
    write_text_file(dir.path() / "blocker", "x");
    folders.data = dir.path() / "blocker" / "app.kelvane.zoralt";
    result = settings.update_config(AppConfig{});
    ASSERT_FALSE(result.ok());
    // The platform's message for a path component that is not a folder is passed through
    // unchanged.
    EXPECT_EQ(result.error(), testing::not_a_folder_text());
}

TEST_F(SettingsTest, AMalformedFileIsLeftAloneUntilTheUserSaves) {
    // The trailing comma makes the file invalid JSON.
    const std::string broken = R"({"shortcut":"Ctrl+K","theme":"dark",})";
    write_text_file(file(), broken);
    // load falls back to AppConfig{} instead of keeping any of the broken file's values.
    EXPECT_EQ(settings.load(), AppConfig{});
    EXPECT_EQ(settings.get_config().shortcut, "Alt+Space");
    settings.apply_autostart(settings.load());
    EXPECT_EQ(read_file(file()), broken);
    ASSERT_TRUE(settings.update_config(AppConfig{"Ctrl+K", true, "dark", true}).ok());
    EXPECT_EQ(settings.load().shortcut, "Ctrl+K");
}

// Adds a fake window and an event hub to the settings fixture. spotlight is declared after
// settings and the hub because it keeps references to them. opened counts the deliveries received.
class SpotlightTest : public SettingsTest {
protected:
    FakeSpotlightWindow window;
    EventHub events;
    Spotlight spotlight{&window, events, settings};
    int opened = 0;

    void SetUp() override {
        SettingsTest::SetUp();
        // The delivery callback ignores its arguments and counts each delivery made to the
        // listener that SetUp registers with id 1.
        events.set_delivery([this](auto, auto, auto, const Json&) { ++opened; });
        events.listen(std::string(kSpotlightOpenedEvent), 1);
    }
};

TEST_F(SpotlightTest, ToggleShowsUnlessVisibleAndFocused) {
    // The fake window starts hidden, so the first toggle runs the full show sequence and emits one
    // opened event.
    spotlight.toggle();
    EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "restore", "focus", "centre"}));
    EXPECT_EQ(opened, 1);
    window.steps.clear();
    spotlight.toggle();
    EXPECT_EQ(window.steps, std::vector<std::string>{"hide"});

    // A question that cannot be answered counts as hidden.
    window.visible = std::nullopt;
    window.steps.clear();
    spotlight.toggle();
    EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "restore", "focus", "centre"}));
    EXPECT_EQ(opened, 2);
}

// A window that is visible but unfocused, or whose focus is unknown, is raised with
// raise_and_focus instead of being hidden. Each raise emits an opened event, which gives the count
// of 2.
TEST_F(SpotlightTest, ToggleRaisesAVisibleUnfocusedWindowAndHidesItIfTheFocusIsRefused) {
    for (const std::optional<bool> focused : {std::optional<bool>(false), std::optional<bool>()}) {
        window.visible = true;
        window.focused = focused;
        window.steps.clear();
        spotlight.toggle();
        EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "restore", "raise_and_focus", "centre"}));
        EXPECT_EQ(window.focused, std::optional<bool>(true));
    }
    EXPECT_EQ(opened, 2);

    // Refused: hidden, and the next press shows it afresh.
    window.focused = false;
    // With refuse_focus set, the fake keeps a callback in refused instead of granting focus.
    // Calling it simulates the refusal arriving later, and Spotlight's handler then hides the
    // window.
    window.refuse_focus = true;
    spotlight.toggle();
    ASSERT_TRUE(window.refused);
    window.steps.clear();
    window.refused();
    EXPECT_EQ(window.steps, std::vector<std::string>{"hide"});
    window.refuse_focus = false;
    window.steps.clear();
    // After the hide the window is no longer visible, so the plain show sequence with focus runs
    // again.
    spotlight.toggle();
    EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "restore", "focus", "centre"}));
}

TEST_F(SpotlightTest, SecondStartAndFirstShowingSkipCentring) {
    // Unlike toggle, reveal_for_second_start does not centre the window, but it still emits an
    // opened event.
    spotlight.reveal_for_second_start();
    EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "restore", "focus"}));
    EXPECT_EQ(opened, 1);
    window.steps.clear();
    // show_at_start only shows and focuses the window; it does not restore or centre it and emits
    // no event, so opened stays 1.
    spotlight.show_at_start();
    EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "focus"}));
    EXPECT_EQ(opened, 1);
}

// hide_on_blur is read from the file on every focus loss, with no cache. A missing or invalid file
// means the default of true applies.
TEST_F(SpotlightTest, BlurReadsTheFileEachTime) {
    spotlight.on_focus_lost();  // no file: the default hides
    EXPECT_EQ(window.steps, std::vector<std::string>{"hide"});
    write_text_file(file(), R"({"shortcut":"Alt+Space","theme":"system","hide_on_blur":false})");
    window.steps.clear();
    spotlight.on_focus_lost();
    EXPECT_TRUE(window.steps.empty());
    // steps is not cleared here, because the previous call left it empty.
    write_text_file(file(), "not json");
    spotlight.on_focus_lost();
    EXPECT_EQ(window.steps, std::vector<std::string>{"hide"});
}

// With a null window, each of these calls returns without effect and emits no opened event.
TEST(SpotlightWithoutWindow, EveryOperationIsANoOp) {
    FakeUserFolders folders;
    FakeGlobalShortcut facility;
    ShortcutRegistrar registrar{facility};
    FakeAutostart autostart;
    Settings settings{folders, registrar, autostart};
    EventHub events;
    int opened = 0;
    events.set_delivery([&](auto, auto, auto, const Json&) { ++opened; });
    events.listen(std::string(kSpotlightOpenedEvent), 1);
    Spotlight spotlight{nullptr, events, settings};
    spotlight.show();
    spotlight.toggle();
    spotlight.hide();
    spotlight.on_focus_lost();
    EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace zoralt
