/*
 * Holds the fixed list of commands with their argument keys and types, finds a command by name and
 * exports the list as JSON. The dispatcher calls find_command both when binding handlers and when
 * handling each request. It also decodes a command's arguments in the order its entry lists them.
 */
#include "commands/command_table.h"

#include <algorithm>

namespace zoralt {

const std::vector<CommandEntry>& command_table() {
    using enum ArgType;
    // A function-local static is built once, on the first call. Because it lives until exit, the
    // string_views and pointers handed out from it stay valid.
    static const std::vector<CommandEntry> table{
        {"get_config", {}},
        {"update_config", {{"newConfig", AppConfig}}},
        {"get_app_version", {}},
        {"get_shortcut_status", {}},
        {"toggle_spotlight", {}},
        {"show_spotlight", {}},
        {"hide_spotlight", {}},
        {"search_computer", {{"query", Text}}},
        {"open_path", {{"path", Text}}},
        {"show_path_in_folder", {{"path", Text}}},
        {"open_external_url", {{"url", Text}}},
        {"get_running_processes", {{"query", OptionalText}}},
        {"kill_process", {{"pid", ProcessId}}},
        {"kill_processes_by_name", {{"name", Text}}},
        {"lock_screen", {}},
        {"sleep_system", {}},
        {"restart_system", {}},
        {"shutdown_system", {}},
        {"empty_recycle_bin", {}},
        {"get_clipboard_history", {}},
        {"search_clipboard", {{"query", Text}}},
        {"copy_to_clipboard", {{"content", Text}}},
        {"delete_clipboard_item", {{"id", Text}}},
        {"clear_clipboard_history", {}},
        {"get_clipboard_image", {}},
        {"save_clipboard_image", {{"base64Data", OptionalText}}},
        {"save_clipboard_image_as_pdf", {{"base64Data", OptionalText}}},
        {"copy_clipboard_image_as_base64", {{"base64Data", OptionalText}}},
        {"get_snippets", {}},
        {"save_snippet", {{"snippet", Snippet}}},
        {"delete_snippet", {{"id", Text}}},
    };
    return table;
}

const CommandEntry* find_command(std::string_view name) {
    const auto& table = command_table();
    // A linear, case-sensitive scan. "Get_Config" finds nothing and yields null.
    const auto found = std::find_if(table.begin(), table.end(), [&](const CommandEntry& c) { return c.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// A prefix test only. "plugin:x" counts as a shell operation even though the dispatcher later
// refuses it.
bool is_shell_operation(std::string_view name) { return name.starts_with("plugin:"); }

std::string_view arg_type_name(ArgType type) {
    switch (type) {
        case ArgType::Text: return "text";
        case ArgType::OptionalText: return "optional text";
        case ArgType::ProcessId: return "process id";
        case ArgType::AppConfig: return "AppConfig";
        case ArgType::Snippet: return "SnippetItem";
    }
    // Reached only for a value outside the listed enumerators, since every enumerator returns
    // above.
    return "unknown";
}

Json command_table_json() {
    Json commands = Json::array();
    for (const auto& command : command_table()) {
        Json args = Json::array();
        // For example, kill_process gives
        // {"name":"kill_process","args":[{"key":"pid","type":"process id"}]}.
        for (const auto& arg : command.args) args.push_back({{"key", arg.key}, {"type", arg_type_name(arg.type)}});
        commands.push_back({{"name", command.name}, {"args", std::move(args)}});
    }
    return commands;
}

}  // namespace zoralt
