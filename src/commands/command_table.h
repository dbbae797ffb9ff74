// The names, argument keys and argument types of every command the page may call. The page's
// typed facade mirrors this table; a test compares the two.
#pragma once

#include <string_view>
#include <vector>

#include "support/json.h"

namespace zoralt {

enum class ArgType {
    Text,          // a JSON string, required
    OptionalText,  // a JSON string; absent or null gives no value
    ProcessId,     // a JSON integer from 0 to 4294967295
    AppConfig,     // the settings record: shortcut and theme required, two optional booleans
    Snippet,       // a snippet record with all five keys
};

struct ArgEntry {
    std::string_view key;
    ArgType type;
};

struct CommandEntry {
    std::string_view name;
    std::vector<ArgEntry> args;
};

/// The application commands, in a fixed order.
const std::vector<CommandEntry>& command_table();

/// The command with exactly this name (case-sensitive), or null.
const CommandEntry* find_command(std::string_view name);

/// The operations the page shell itself offers over the same bridge.
inline constexpr std::string_view kListenOperation = "plugin:event|listen";
inline constexpr std::string_view kUnlistenOperation = "plugin:event|unlisten";
inline constexpr std::string_view kOpenUrlOperation = "plugin:opener|open_url";

/// Whether a name belongs to the shell's operations (allowed or not) rather than to the commands.
bool is_shell_operation(std::string_view name);

std::string_view arg_type_name(ArgType type);

/// The table as JSON: [{"name": ..., "args": [{"key": ..., "type": ...}]}].
Json command_table_json();

}  // namespace zoralt
