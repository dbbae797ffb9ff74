// The command bridge: names, argument decoding, answers and the shell's own operations.
#include <gtest/gtest.h>

#include <memory>

#include "app/backend.h"
#include "platform/fake/make_fake_platform.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

// A backend on fake facilities; raw pointers let the tests look at what the fakes recorded.
struct FakeBackend {
    // The raw pointers are taken from `fake` before its platform is moved into the Backend.
    FakeUserFolders* folders;
    FakeGlobalShortcut* shortcut;
    FakeAutostart* autostart;
    FakeOpener* opener;
    std::unique_ptr<Backend> backend;

    explicit FakeBackend(const std::filesystem::path& data_folder) {
        auto fake = make_fake_platform(data_folder);
        folders = fake.folders;
        shortcut = fake.shortcut;
        autostart = fake.autostart;
        opener = fake.opener;
        backend = std::make_unique<Backend>(std::move(fake.platform));
        // Clipboard commands are served, but the clipboard monitor is not started.
        backend->start_clipboard_service(nullptr, /*start_monitor=*/false);
    }

    // The default "{}" is an empty object of named arguments.
    Answer call(std::string_view command, std::string_view args = "{}") {
        return backend->dispatcher().handle(command, args);
    }
};

class DispatcherTest : public ::testing::Test {
protected:
    // Declared before `fake`, so the folder exists when the backend is built on it.
    testing::TempDir dir;
    FakeBackend fake{dir.path() / "data"};
};

// An error answer is the text encoded as one compact JSON string, so quotes and control characters
// in it arrive escaped.
Answer error(std::string_view text) { return {false, to_compact_json(Json(std::string(text)))}; }
// A result answer holds the given JSON text unchanged.
Answer result(std::string_view json) { return {true, std::string(json)}; }

// Command names match case-sensitively, and an empty name leaves two spaces in the message.
// Argument keys are camelCase, so new_config counts as missing. pid must be an integer from 0 to
// 2^32-1: 4294967296 is 2^32 and is refused, and 5.0 is refused as floating point. Nested failures
// name the field, and plugin commands outside the ACL are refused by name.
TEST_F(DispatcherTest, AnswersBridgeLevelFailuresWithTheirTexts) {
    const struct {
        const char* command;
        const char* args;
        Answer expected;
    } cases[] = {
        {"Get_App_Version", "{}", error("Command Get_App_Version not found")},
        {"", "{}", error("Command  not found")},
        {"update_config", R"({"new_config":{"shortcut":"Alt+Space","theme":"system"}})",
         error("invalid args `newConfig` for command `update_config`: command update_config missing required key "
               "newConfig")},
        {"kill_process", R"({"pid":"123"})",
         error("invalid args `pid` for command `kill_process`: invalid type: string \"123\", expected a 32-bit "
               "unsigned integer")},
        {"kill_process", R"({"pid":-1})",
         error("invalid args `pid` for command `kill_process`: invalid value: integer `-1`, expected a 32-bit unsigned "
               "integer")},
        {"kill_process", R"({"pid":4294967296})",
         error("invalid args `pid` for command `kill_process`: invalid value: integer `4294967296`, expected a 32-bit "
               "unsigned integer")},
        {"kill_process", R"({"pid":5.0})",
         error("invalid args `pid` for command `kill_process`: invalid type: floating point `5.0`, expected a 32-bit "
               "unsigned integer")},
        {"search_computer", R"({"query":null})",
         error("invalid args `query` for command `search_computer`: invalid type: null, expected a string")},
        {"update_config", R"({"newConfig":{"shortcut":"Alt+Space"}})",
         error("invalid args `newConfig` for command `update_config`: missing field `theme`")},
        {"update_config", R"({"newConfig":{"shortcut":"Alt+Space","theme":"x","autostart":"yes"}})",
         error("invalid args `newConfig` for command `update_config`: field `autostart`: invalid type: string \"yes\", "
               "expected a boolean")},
        {"save_snippet", R"({"snippet":{"id":"","trigger":"!a","title":"A","content":"x"}})",
         error("invalid args `snippet` for command `save_snippet`: missing field `created_at`")},
        {"get_config", "[1,2]",
         error("invalid args for command `get_config`: invalid type: array, expected an object of named arguments")},
        {"plugin:window|close", "{}", error("Command plugin:window|close not allowed by ACL")},
        {"plugin:global-shortcut|register", R"({"shortcut":"Alt+K"})",
         error("Command plugin:global-shortcut|register not allowed by ACL")},
    };
    for (const auto& c : cases) EXPECT_EQ(fake.call(c.command, c.args), c.expected) << c.command << ' ' << c.args;
    // The refused global-shortcut registration never reached the platform's shortcut.
    EXPECT_TRUE(fake.shortcut->calls.empty());
}

TEST_F(DispatcherTest, AnswersResultsAsCompactJson) {
    EXPECT_EQ(fake.call("get_app_version"), result("\"1.0.5\""));
    // Extra keys change nothing; commands that only act answer the four characters null.
    EXPECT_EQ(fake.call("hide_spotlight", R"({"unexpected":[1,{"x":2}]})"), result("null"));
    // A query of only spaces answers an empty list.
    EXPECT_EQ(fake.call("search_computer", R"({"query":"   "})"), result("[]"));
    // Config fields come back snake_case, unlike the camelCase argument keys.
    EXPECT_EQ(fake.call("get_config"),
              result(R"({"shortcut":"Alt+Space","hide_on_blur":true,"theme":"system","autostart":false})"));
}

TEST_F(DispatcherTest, ImageDataMayBeAbsentOrNullButNotOfAnotherType) {
    // Absent and null both mean the system clipboard, which this backend does not have.
    EXPECT_EQ(fake.call("copy_clipboard_image_as_base64"), error("No image found on system clipboard"));
    EXPECT_EQ(fake.call("save_clipboard_image", R"({"base64Data":null})"), error("No image found on system clipboard"));
    EXPECT_EQ(fake.call("save_clipboard_image_as_pdf", R"({"base64Data":7})"),
              error("invalid args `base64Data` for command `save_clipboard_image_as_pdf`: invalid type: integer `7`, "
                    "expected a string"));
    // With no image, get_clipboard_image answers null instead of an error.
    EXPECT_EQ(fake.call("get_clipboard_image"), result("null"));
}

TEST_F(DispatcherTest, EveryTableCommandIsBound) {
    // 31 commands are in the table, and the empty list means each one has a handler.
    EXPECT_EQ(command_table().size(), 31u);
    const std::vector<std::string_view> later{};
    EXPECT_EQ(fake.backend->dispatcher().commands_without_handler(), later);
}

TEST_F(DispatcherTest, TellsThePageHowTheDesktopTakesTheShortcut) {
    // The way is written as a snake_case name, and the quotes inside the trigger are escaped in
    // the answer.
    fake.shortcut->reported = {.way = ShortcutStatus::Way::Portal, .trigger = "Meta+\"Z\"", .problem = ""};
    EXPECT_EQ(fake.call("get_shortcut_status"), result(R"({"way":"portal","trigger":"Meta+\"Z\"","problem":""})"));
    fake.shortcut->reported = {.way = ShortcutStatus::Way::GrabX11Only, .trigger = "", .problem = ""};
    EXPECT_EQ(fake.call("get_shortcut_status"), result(R"({"way":"grab_x11_only","trigger":"","problem":""})"));
}

TEST_F(DispatcherTest, HostileInputGetsExactlyOneClearAnswer) {
    // 100000 levels of nesting under a key no handler reads still give a normal answer.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto nested = fake.call("search_computer", R"({"query":"x","extra":)" + deep + "}");
    EXPECT_TRUE(nested.ok);

    // Truncated JSON is answered with a parse error that names the command.
    const auto not_json = fake.call("search_computer", "{\"query\":");
    EXPECT_FALSE(not_json.ok);
    EXPECT_TRUE(Json::parse(not_json.json)
                    .get<std::string>()
                    .starts_with("invalid args for command `search_computer`: parse error"));

    // The invalid UTF-8 byte is refused before the opener is called.
    const auto bad_utf8 = fake.call("open_path", "{\"path\":\"\xFF\"}");
    EXPECT_FALSE(bad_utf8.ok);
    EXPECT_TRUE(fake.opener->calls.empty());

    // A 20,000,000-character query still answers an empty list rather than failing.
    const std::string huge(20'000'000, 'a');
    const auto big = fake.call("search_computer", R"({"query":")" + huge + "\"}");
    EXPECT_EQ(big, result("[]"));
}

TEST_F(DispatcherTest, ErrorAnswersAreJsonStringsThatCannotRunAsScript) {
    const auto answer = fake.call("</script><script>alert(1)</script>\"\u2028");
    ASSERT_FALSE(answer.ok);
    const auto text = Json::parse(answer.json);
    ASSERT_TRUE(text.is_string());
    EXPECT_EQ(text.get<std::string>(), "Command </script><script>alert(1)</script>\"\u2028 not found");
    // The raw answer holds no quote directly followed by "<" and begins with a quote, so it is one
    // JSON string literal.
    EXPECT_EQ(answer.json.find("\"<"), std::string::npos);
    EXPECT_EQ(answer.json.front(), '"');
}

TEST_F(DispatcherTest, OpeningCommandsPassTheOpenersOutcomeThrough) {
    EXPECT_EQ(fake.call("open_path", R"({"path":"/tmp/a b.txt"})"), result("null"));
    EXPECT_EQ(fake.call("show_path_in_folder", R"({"path":"/tmp/x"})"), result("null"));
    // With refuse_with set, the fake opener fails with this text, and the dispatcher passes it
    // through unchanged.
    fake.opener->refuse_with = "Failed to open link in browser: no handler";
    EXPECT_EQ(fake.call("open_external_url", R"({"url":"https://example.com"})"),
              error("Failed to open link in browser: no handler"));
    const std::vector<std::string> expected{"open_path /tmp/a b.txt", "show_path_in_folder /tmp/x",
                                            "open_url https://example.com"};
    // The refused URL is recorded too, because the refusal came from the opener itself.
    EXPECT_EQ(fake.opener->calls, expected);
}

TEST_F(DispatcherTest, OnlyWebAndMailLinksReachTheOpener) {
    const Answer refused =
        error("Failed to open link in browser: only web and mail links (http, https, mailto) are opened");
    // Both command names apply the same scheme check.
    for (const char* command : {"open_external_url", "plugin:opener|open_url"}) {
        for (const char* url : {"file:///home/me/run.sh", "javascript:alert(1)", "smb://server/share"}) {
            EXPECT_EQ(fake.call(command, to_compact_json(Json{{"url", url}})), refused) << command << " " << url;
        }
        // The scheme is matched case-insensitively, so MAILTO is accepted.
        EXPECT_EQ(fake.call(command, R"({"url":"MAILTO:someone@example.org"})"), result("null")) << command;
    }
    // Only the two mailto calls reach the opener, because the other schemes are refused before it.
    EXPECT_EQ(fake.opener->calls,
              (std::vector<std::string>{"open_url MAILTO:someone@example.org", "open_url MAILTO:someone@example.org"}));
}

TEST_F(DispatcherTest, ShellOperationsSubscribeDeliverAndOpen) {
    std::vector<std::string> delivered;
    // The delivery callback records handler, event name, event id and payload, one string per
    // delivery.
    fake.backend->events().set_delivery(
        [&](std::uint64_t handler, std::string_view event, std::uint64_t id, const Json& payload) {
            delivered.push_back(std::to_string(handler) + " " + std::string(event) + " " + std::to_string(id) + " " +
                                payload.dump());
        });
    const auto listened =
        fake.call("plugin:event|listen", R"({"event":"spotlight-opened","target":{"kind":"Any"},"handler":7})");
    ASSERT_TRUE(listened.ok);
    // listen answers the new event id as a JSON number.
    const auto event_id = Json::parse(listened.json).get<std::uint64_t>();

    // A nullptr payload arrives as JSON null.
    fake.backend->events().emit(kSpotlightOpenedEvent, nullptr);
    EXPECT_EQ(delivered, std::vector<std::string>{"7 spotlight-opened " + std::to_string(event_id) + " null"});

    EXPECT_EQ(fake.call("plugin:event|unlisten",
                        R"({"event":"spotlight-opened","eventId":)" + std::to_string(event_id) + "}"),
              result("null"));
    fake.backend->events().emit(kSpotlightOpenedEvent, nullptr);
    // After unlisten the second emit reaches no one.
    EXPECT_EQ(delivered.size(), 1u);

    EXPECT_EQ(fake.call("plugin:opener|open_url", R"({"url":"https://example.com/?q=a"})"), result("null"));
    // Asking for a specific program with "with" is refused as an invalid argument.
    EXPECT_EQ(fake.call("plugin:opener|open_url", R"({"url":"https://example.com","with":"/bin/sh"})"),
              error("invalid args `with` for command `plugin:opener|open_url`: only the system's default handler may "
                    "open links"));
    // Only the first URL reached the opener.
    EXPECT_EQ(fake.opener->calls, std::vector<std::string>{"open_url https://example.com/?q=a"});
}

TEST_F(DispatcherTest, AHandlerThatThrowsStillAnswersOnce) {
    // A dispatcher built on its own hub and opener, so the throwing handler can replace the real
    // one.
    EventHub events;
    FakeOpener opener;
    Dispatcher dispatcher(events, opener);
    dispatcher.add("get_app_version",
                   [](const CommandArgs& args) -> Result<Json> { return Json(args.text("undeclared")); });
    // The handler throws on reading an undeclared argument; handle catches it and answers once
    // with a "failed" error.
    const auto answer = dispatcher.handle("get_app_version", std::string_view("{}"));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, R"("Command get_app_version failed: argument `undeclared` was not declared")");
    // add accepts only names in the command table and throws std::logic_error for others.
    EXPECT_THROW(dispatcher.add("no_such_command", {}), std::logic_error);
}

}  // namespace
}  // namespace zoralt
