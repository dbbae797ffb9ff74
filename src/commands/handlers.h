// Binding each command of the table to the service that does its work.
#pragma once

#include "app/settings.h"
#include "app/spotlight.h"
#include "commands/dispatcher.h"
#include "platform/opener.h"
#include "services/search_service.h"

namespace zoralt {

/// get_config, update_config, get_app_version.
void add_config_commands(Dispatcher& dispatcher, Settings& settings);

/// toggle_spotlight, show_spotlight, hide_spotlight.
void add_window_commands(Dispatcher& dispatcher, Spotlight& spotlight);

/// search_computer, open_path, show_path_in_folder, open_external_url.
void add_search_commands(Dispatcher& dispatcher, const SearchService& search, Opener& opener);

}  // namespace zoralt
