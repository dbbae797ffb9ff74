#include "commands/handlers.h"
#include "model/open_target.h"

namespace zoralt {
void add_search_commands(Dispatcher& dispatcher, const SearchService& search, Opener& opener) {
    // Reads the published catalogue under its own lock, and may take a while over a large one.
    dispatcher.add(
        "search_computer",
        [&search](const CommandArgs& args) -> Result<Json> {
            Json results = Json::array();
            for (const auto& result : search.search_computer(args.text("query"))) results.push_back(to_json(result));
            return results;
        },
        Dispatcher::Thread::Any);
    dispatcher.add("open_path", [&opener](const CommandArgs& args) -> Result<Json> {
        return null_or_error(opener.open_path(args.text("path")));
    });
    dispatcher.add("show_path_in_folder", [&opener](const CommandArgs& args) -> Result<Json> {
        return null_or_error(opener.show_path_in_folder(args.text("path")));
    });
    dispatcher.add("open_external_url", [&opener](const CommandArgs& args) -> Result<Json> {
        const std::string& url = args.text("url");
        // Refused here too, so that the rule holds whatever opener the platform has.
        if (auto refusal = link_refusal(url)) return fail(kFailedToOpenLink + *refusal);
        return null_or_error(opener.open_url(url));
    });
}

}  // namespace zoralt
