// The texts of the page bridge: requests that cannot be read still get an answer, and nothing
// the page or a payload supplies can escape the script that delivers an event.
#include <gtest/gtest.h>

#include "commands/bridge_text.h"

namespace zoralt {
namespace {

TEST(BridgeText, RequestsCarryTheirArgumentsAsText) {
    auto request = parse_bridge_request(R"({"id":7,"cmd":"search_computer","args":"{\"query\":\"x\"}"})");
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->command, "search_computer");
    EXPECT_EQ(request->args_text, R"({"query":"x"})");
    EXPECT_EQ(request->id, 7u);
    // Only a whole non-negative number is an id the reply can name.
    for (const char* no_id :
         {R"({"cmd":"a"})", R"({"id":"7","cmd":"a"})", R"({"id":-1,"cmd":"a"})", R"({"id":1.5,"cmd":"a"})"})
        EXPECT_EQ(parse_bridge_request(no_id)->id, std::nullopt) << no_id;

    // Broken argument text is the dispatcher's to answer; a missing one means no arguments.
    EXPECT_EQ(parse_bridge_request(R"({"cmd":"get_config","args":"{oops"})")->args_text, "{oops");
    EXPECT_EQ(parse_bridge_request(R"({"cmd":"get_config"})")->args_text, "{}");

    for (const char* malformed : {"", "[]", "42", R"({"args":"{}"})", R"({"cmd":5})", "{"})
        EXPECT_FALSE(parse_bridge_request(malformed).ok()) << malformed;
}

TEST(BridgeText, RepliesWrapTheAnswer) {
    EXPECT_EQ(bridge_reply_json({true, "\"1.0.5\""}), R"({"ok":true,"value":"1.0.5"})");
    EXPECT_EQ(bridge_reply_json({false, "\"Command x not found\""}), R"({"ok":false,"value":"Command x not found"})");
}

TEST(BridgeText, WebMessagesNameTheirRequestOrSubscription) {
    EXPECT_EQ(bridge_reply_message(12, {false, "\"Command x not found\""}),
              R"({"id":12,"ok":false,"value":"Command x not found"})");
    // An event name or payload that looks like the message's own keys stays a string inside it.
    const std::string hostile = "\"},\"handler\":99,\"x\":{\"";
    const auto message = Json::parse(event_delivery_message(3, hostile, 9, Json(hostile)));
    EXPECT_EQ(message.size(), 2u);
    EXPECT_EQ(message["handler"], 3);
    EXPECT_EQ(message["event"], (Json{{"event", hostile}, {"id", 9}, {"payload", hostile}}));
}

TEST(BridgeText, EventScriptsCannotBeBrokenOutOf) {
    const std::string hostile = "\");alert(1);//\u2028</script>\u2029'`${x}";
    const std::string script = event_delivery_script(3, hostile, 9, Json(hostile));
    const std::string prefix = "window.__zoraltEvent&&window.__zoraltEvent(3,";
    ASSERT_TRUE(script.starts_with(prefix)) << script;
    ASSERT_TRUE(script.ends_with(");")) << script;

    // The argument is exactly one JSON value that reads back to what went in.
    const std::string argument = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    const auto parsed = Json::parse(argument);
    EXPECT_EQ(parsed["event"], hostile);
    EXPECT_EQ(parsed["payload"], hostile);
    EXPECT_EQ(parsed["id"], 9);
    EXPECT_EQ(script.find("\u2028"), std::string::npos);
    EXPECT_EQ(script.find("\u2029"), std::string::npos);
    EXPECT_EQ(event_delivery_script(1, "spotlight-opened", 2, nullptr),
              R"(window.__zoraltEvent&&window.__zoraltEvent(1,{"event":"spotlight-opened","id":2,"payload":null});)");
}

TEST(BridgeText, PageFilesHaveTheirTypes) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-Dd.js", "text/javascript"},
        {"/assets/index.css", "text/css"},
        {"/fonts/jakarta-latin.woff2", "font/woff2"},
        {"/icon.svg", "image/svg+xml"},
        {"/icon.png", "image/png"},
        {"/no-extension", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(page_mime_type(path), type) << path;
}

}  // namespace
}  // namespace zoralt
