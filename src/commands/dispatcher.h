// The command bridge: one request in (a command name and a JSON object of arguments), exactly
// one answer out (compact JSON on success, the JSON string of an error text on failure).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_args.h"
#include "commands/command_table.h"
#include "platform/opener.h"
#include "services/event_hub.h"
#include "support/json.h"
#include "support/result.h"

namespace zoralt {

struct Answer {
    bool ok = false;
    std::string json;  // the result, or the error text as a JSON string

    friend bool operator==(const Answer&, const Answer&) = default;
};

class Dispatcher {
public:
    /// A command's work: a JSON result (null for commands that only act) or an error text.
    using Handler = std::function<Result<Json>(const CommandArgs&)>;

    /// `events` and `opener` serve the page shell's own operations.
    Dispatcher(EventHub& events, Opener& opener) : m_events(events), m_opener(opener) {}

    /// Which threads may run a handler. Main: only the main thread (the default; most commands
    /// touch the window, the clipboard or state that is not locked). Any: the handler only reads
    /// or takes its own locks, so a slow one may run away from the main loop.
    enum class Thread { Main, Any };

    /// Binds the handler of a command of the table. Binding a name that is not in the table,
    /// or binding one twice, throws std::logic_error: that is a build mistake, not user input.
    void add(std::string_view name, Handler handler, Thread thread = Thread::Main);

    /// Whether `command` is bound with Thread::Any; handle() may then be called for it from any
    /// thread, alongside calls for other commands on the main thread.
    bool runs_on_any_thread(std::string_view command) const;

    /// Handles one request whose arguments arrive as JSON text. Never throws.
    Answer handle(std::string_view command, std::string_view args_text);

    /// Handles one request with parsed arguments. Never throws.
    Answer handle(std::string_view command, const Json& args);

    /// Names of the table that have no handler bound (empty once start-up is complete).
    std::vector<std::string_view> commands_without_handler() const;

private:
    Answer handle_shell_operation(std::string_view operation, const Json& args);

    EventHub& m_events;
    Opener& m_opener;
    struct Binding {
        Handler handler;
        Thread thread;
    };
    // Filled during start-up, read-only afterwards (so readable from any thread).
    std::map<std::string_view, Binding, std::less<>> m_handlers;
};

}  // namespace zoralt
