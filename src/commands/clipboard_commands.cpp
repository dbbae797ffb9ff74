/*
 * Binds the clipboard history and snippet commands to one ClipboardService. Every lambda captures
 * the service by reference, so the service must outlive the dispatcher's calls. Listing and search
 * commands return JSON arrays of records. The other commands return null or their error text
 * through null_or_error.
 */
#include "commands/handlers.h"

namespace zoralt {
namespace {

// Uses each record's to_json overload and keeps the vector's order. An empty vector gives [].
template <class Record>
Json to_json_array(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const auto& record : records) array.push_back(to_json(record));
    return array;
}

}  // namespace

void add_clipboard_commands(Dispatcher& dispatcher, ClipboardService& clipboard) {
    // No thread argument is passed, so each of these handlers is bound as Thread::Main.
    dispatcher.add("get_clipboard_history", [&clipboard](const CommandArgs&) -> Result<Json> {
        return to_json_array(clipboard.history().items());
    });
    dispatcher.add("search_clipboard", [&clipboard](const CommandArgs& args) -> Result<Json> {
        // The query key is declared Text in the table, so it is always present as a string by the
        // time this runs.
        return to_json_array(clipboard.history().search(args.text("query")));
    });
    dispatcher.add("copy_to_clipboard", [&clipboard](const CommandArgs& args) -> Result<Json> {
        return null_or_error(clipboard.copy_to_clipboard(args.text("content")));
    });
    dispatcher.add("delete_clipboard_item", [&clipboard](const CommandArgs& args) -> Result<Json> {
        return null_or_error(clipboard.history().remove(args.text("id")));
    });
    dispatcher.add("clear_clipboard_history", [&clipboard](const CommandArgs&) -> Result<Json> {
        return null_or_error(clipboard.history().clear());
    });
    dispatcher.add("get_snippets", [&clipboard](const CommandArgs&) -> Result<Json> {
        return to_json_array(clipboard.snippets().items());
    });
    dispatcher.add("save_snippet", [&clipboard](const CommandArgs& args) -> Result<Json> {
        return null_or_error(clipboard.snippets().save(args.snippet("snippet")));
    });
    dispatcher.add("delete_snippet", [&clipboard](const CommandArgs& args) -> Result<Json> {
        return null_or_error(clipboard.snippets().remove(args.text("id")));
    });
}

}  // namespace zoralt
