/*
 * Shows a GTK save dialog and returns the chosen local path, or nothing when the user cancels or
 * GTK gives no filename. Each SaveFilter becomes a file filter whose patterns match its extensions
 * in any case, and the first filter starts selected.
 */
#include "hosts/gtk/gtk_save_dialog.h"

#include <gtk/gtk.h>

namespace zoralt {
namespace {

// GTK 3 matches filter patterns with case, so "png" becomes "*.[pP][nN][gG]" to list
// PHOTO.PNG too.
std::string any_case_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto lower = static_cast<char>(g_ascii_tolower(c));
        const auto upper = static_cast<char>(g_ascii_toupper(c));
        // Characters without case, such as digits, go in as they are: "7z" gives "*.7[zZ]".
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

}  // namespace

std::optional<std::filesystem::path> GtkSaveDialog::ask_save_path(const std::vector<SaveFilter>& filters,
                                                                  const std::string& default_name) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Only local files are offered, because the answer is turned into a filesystem path.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& filter : filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(file_filter, any_case_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, file_filter);
        // Comparing addresses picks out the first element; an empty list adds no filter at all.
        if (&filter == &filters.front()) gtk_file_chooser_set_filter(chooser, file_filter);
    }
    gtk_file_chooser_set_current_name(chooser, default_name.c_str());
    // The launcher window is hidden by now; nothing of ours holds the dialog up front but this.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    std::optional<std::filesystem::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The filename may be null, and the caller owns the returned string, hence the g_free
        // after copying it.
        if (char* filename = gtk_file_chooser_get_filename(chooser)) {
            chosen = std::filesystem::path(filename);
            g_free(filename);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace zoralt
