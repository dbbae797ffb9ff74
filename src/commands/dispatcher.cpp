/*
 * Checks and runs one request. The name must be a table command or a shell operation. Each
 * declared argument is decoded into CommandArgs, the bound handler runs, and its outcome is
 * wrapped in an Answer. The text overload parses the arguments and then delegates to the Json
 * overload. Shell operations go to the event hub and the opener instead of m_handlers. Exceptions
 * thrown inside the Json overload, including CommandArgs' logic_error for an undeclared key,
 * become failure answers.
 */
#include "commands/dispatcher.h"

#include <limits>
#include <stdexcept>

#include "model/open_target.h"
#include "model/record_json.h"

namespace zoralt {
namespace {

Answer success(const Json& result) { return {true, to_compact_json(result)}; }
// The error text is encoded as a JSON string, so the page parses the value the same way on both
// paths.
Answer failure(std::string_view text) { return {false, to_compact_json(Json(std::string(text)))}; }

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::string expected(const Json& value, std::string_view what) {
    return "invalid type: " + describe_json_type(value) + ", expected " + std::string(what);
}

// Text and OptionalText decode alike. The caller handles an absent or null OptionalText before
// calling this.
Result<CommandArgs::Value> decode(const ArgEntry& arg, const Json& value) {
    switch (arg.type) {
        case ArgType::Text:
        case ArgType::OptionalText:
            if (!value.is_string()) return fail(expected(value, "a string"));
            return CommandArgs::Value(value.get<std::string>());
        case ArgType::ProcessId:
            // Non-negative integers read as unsigned; negative ones and fractions do not.
            if (!value.is_number_integer()) return fail(expected(value, "a 32-bit unsigned integer"));
            // 4294967295 is accepted, while 4294967296 and -1 fail with "invalid value". A
            // fraction such as 1.5 already failed above with "invalid type".
            if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
                return CommandArgs::Value(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
            return fail("invalid value: " + describe_json_type(value) + ", expected a 32-bit unsigned integer");
        case ArgType::AppConfig: {
            auto config = app_config_from_json(value);
            if (!config) return fail(config.error());
            return CommandArgs::Value(std::move(config).value());
        }
        case ArgType::Snippet: {
            auto snippet = snippet_from_json(value);
            if (!snippet) return fail(snippet.error());
            return CommandArgs::Value(std::move(snippet).value());
        }
    }
    // Reached only for a type outside the enumerators listed.
    return fail("unsupported argument type");
}

// The JSON reader's message without its internal error number.
std::string parse_error_reason(const std::exception& error) {
    std::string text = error.what();
    // Drops everything up to the first "] ". A message without that prefix is kept whole.
    if (text.starts_with("[json.exception.")) {
        const auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

void Dispatcher::add(std::string_view name, Handler handler, Thread thread) {
    const auto* entry = find_command(name);
    if (!entry) throw std::logic_error("no command named " + std::string(name));
    // The key is the table's string_view, which lives for the whole program, not the caller's
    // name. emplace reports false for an existing key.
    if (!m_handlers.emplace(entry->name, Binding{std::move(handler), thread}).second)
        throw std::logic_error("command bound twice: " + std::string(name));
}

bool Dispatcher::runs_on_any_thread(std::string_view command) const {
    const auto binding = m_handlers.find(command);
    // An unbound or unknown command reports false.
    return binding != m_handlers.end() && binding->second.thread == Thread::Any;
}

std::vector<std::string_view> Dispatcher::commands_without_handler() const {
    std::vector<std::string_view> missing;
    for (const auto& command : command_table())
        if (!m_handlers.contains(command.name)) missing.push_back(command.name);
    return missing;
}

Answer Dispatcher::handle(std::string_view command, std::string_view args_text) {
    // Checked before parsing, so an unknown name gets "not found" even when its argument text is
    // also bad.
    if (!is_shell_operation(command) && !find_command(command))
        return failure("Command " + std::string(command) + " not found");
    Json args;
    try {
        args = Json::parse(args_text);
    } catch (const std::exception& error) {
        return failure("invalid args for command `" + std::string(command) + "`: " + parse_error_reason(error));
    }
    return handle(command, args);
}

// Repeats the name checks because callers may use this overload directly.
Answer Dispatcher::handle(std::string_view command, const Json& args) {
    try {
        if (is_shell_operation(command)) return handle_shell_operation(command, args);
        const auto* entry = find_command(command);
        if (!entry) return failure("Command " + std::string(command) + " not found");
        if (!args.is_object())
            return failure("invalid args for command `" + std::string(command) +
                           "`: " + expected(args, "an object of named arguments"));
        CommandArgs decoded;
        // Arguments are checked in table order and the first failure is returned. Keys the command
        // does not declare are ignored.
        for (const auto& arg : entry->args) {
            const auto found = args.find(arg.key);
            const bool absent = found == args.end();
            // Only OptionalText accepts null. For Text, null reaches decode and fails as the wrong
            // type.
            if (arg.type == ArgType::OptionalText && (absent || found->is_null())) {
                decoded.set(arg.key, std::monostate{});
                continue;
            }
            if (absent)
                return failure(
                    invalid_args(arg.key, command,
                                 "command " + std::string(command) + " missing required key " + std::string(arg.key)));
            auto value = decode(arg, *found);
            if (!value) return failure(invalid_args(arg.key, command, value.error()));
            decoded.set(arg.key, std::move(value).value());
        }
        const auto handler = m_handlers.find(entry->name);
        // A command that is in the table but not bound yet gets its own error.
        if (handler == m_handlers.end()) return failure("Command " + std::string(command) + " is not available yet");
        auto result = handler->second.handler(decoded);
        if (!result) return failure(result.error());
        return success(result.value());
    } catch (const std::exception& error) {
        return failure("Command " + std::string(command) + " failed: " + error.what());
    } catch (...) {
        return failure("Command " + std::string(command) + " failed");
    }
}

Answer Dispatcher::handle_shell_operation(std::string_view operation, const Json& args) {
    // Only these three operations are allowed. Any other "plugin:" name is refused here.
    if (operation != kListenOperation && operation != kUnlistenOperation && operation != kOpenUrlOperation)
        return failure("Command " + std::string(operation) + " not allowed by ACL");
    if (!args.is_object())
        return failure("invalid args for command `" + std::string(operation) +
                       "`: " + expected(args, "an object of named arguments"));

    const auto text = [&](std::string_view key) -> Result<std::string> {
        const auto found = args.find(key);
        if (found == args.end())
            return fail(invalid_args(
                key, operation, "command " + std::string(operation) + " missing required key " + std::string(key)));
        if (!found->is_string()) return fail(invalid_args(key, operation, expected(*found, "a string")));
        return found->get<std::string>();
    };
    const auto id = [&](std::string_view key) -> Result<std::uint64_t> {
        const auto found = args.find(key);
        if (found == args.end())
            return fail(invalid_args(
                key, operation, "command " + std::string(operation) + " missing required key " + std::string(key)));
        // Accepts an unsigned integer or a signed one that is at least 0. Fractions and strings
        // are refused.
        if (!found->is_number_unsigned() && !(found->is_number_integer() && found->get<std::int64_t>() >= 0))
            return fail(invalid_args(key, operation, expected(*found, "a non-negative integer")));
        return found->get<std::uint64_t>();
    };

    // Read for all three operations, but open_url never looks at the result.
    auto event = text("event");
    if (operation == kListenOperation) {
        if (!event) return failure(event.error());
        const auto target = args.find("target");
        // The target is optional; if present it must be an object, and it is not used further.
        if (target != args.end() && !target->is_object())
            return failure(invalid_args("target", operation, expected(*target, "an object")));
        auto handler = id("handler");
        if (!handler) return failure(handler.error());
        // Whatever EventHub::listen returns becomes the success value.
        return success(m_events.listen(event.value(), handler.value()));
    }
    if (operation == kUnlistenOperation) {
        if (!event) return failure(event.error());
        auto event_id = id("eventId");
        if (!event_id) return failure(event_id.error());
        m_events.unlisten(event.value(), event_id.value());
        return success(nullptr);
    }
    auto url = text("url");
    if (!url) return failure(url.error());
    // Opening with a program the page names would let page text choose what runs.
    const auto with = args.find("with");
    if (with != args.end() && !with->is_null())
        return failure(invalid_args("with", operation, "only the system's default handler may open links"));
    // As for open_external_url: refused here whatever opener the platform has.
    if (auto refusal = link_refusal(url.value())) return failure(kFailedToOpenLink + *refusal);
    // Reached only after the URL is present, "with" is absent or null, and link_refusal has no
    // objection.
    auto opened = m_opener.open_url(url.value());
    if (!opened) return failure(opened.error());
    return success(nullptr);
}

}  // namespace zoralt
