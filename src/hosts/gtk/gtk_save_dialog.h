// The save dialog on GTK: a GtkFileChooserDialog in save mode.
#pragma once

#include "platform/save_dialog.h"

namespace zoralt {

/// Made before the toolkit starts, used only once it runs: the dialog is built per question.
class GtkSaveDialog : public SaveDialog {
public:
    /// Runs the dialog in a nested main loop (the launcher's window events, shortcut and bridge
    /// keep being served), above other windows, asking before it replaces an existing file.
    std::optional<std::filesystem::path> ask_save_path(const std::vector<SaveFilter>& filters,
                                                       const std::string& default_name) override;
};

}  // namespace zoralt
