// Binding each command of the table to the service that does its work.
#pragma once

#include "commands/dispatcher.h"
#include "platform/global_shortcut.h"
#include "platform/opener.h"
#include "services/clipboard_service.h"
#include "services/image_service.h"
#include "services/search_service.h"
#include "services/settings.h"
#include "services/spotlight.h"
#include "services/system_service.h"

namespace zoralt {

/// The answer of a command that only acts: null, or its error text.
inline Result<Json> null_or_error(const Status& status) {
    if (!status) return fail(status.error());
    return Json(nullptr);
}

/// get_config, update_config, get_app_version, get_shortcut_status.
void add_config_commands(Dispatcher& dispatcher, Settings& settings, const GlobalShortcut& shortcut);

/// toggle_spotlight, show_spotlight, hide_spotlight.
void add_window_commands(Dispatcher& dispatcher, Spotlight& spotlight);

/// search_computer, open_path, show_path_in_folder, open_external_url.
void add_search_commands(Dispatcher& dispatcher, const SearchService& search, Opener& opener);

/// get_running_processes, kill_process, kill_processes_by_name, lock_screen, sleep_system,
/// restart_system, shutdown_system, empty_recycle_bin.
void add_system_commands(Dispatcher& dispatcher, SystemService& system);

/// The clipboard history and the snippets: get_clipboard_history, search_clipboard,
/// copy_to_clipboard, delete_clipboard_item, clear_clipboard_history, get_snippets, save_snippet,
/// delete_snippet.
void add_clipboard_commands(Dispatcher& dispatcher, ClipboardService& clipboard);

/// The clipboard image: get_clipboard_image, save_clipboard_image, save_clipboard_image_as_pdf,
/// copy_clipboard_image_as_base64.
void add_image_commands(Dispatcher& dispatcher, ImageService& images);

}  // namespace zoralt
