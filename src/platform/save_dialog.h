// The desktop's "save as" dialog.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zoralt {

/// One entry of the dialog's file-type list, such as "PNG Image (*.png)" with {"png"}.
struct SaveFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the full stop, lower-case
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;

    /// Shows a modal save dialog with `filters` (the first one selected) and `default_name` in
    /// the name field, and waits until the user closes it. Answers the chosen path exactly as
    /// chosen (no extension is added), or nothing when the user cancelled. Main thread only; the
    /// event loop keeps running while the dialog is open.
    virtual std::optional<std::filesystem::path> ask_save_path(const std::vector<SaveFilter>& filters,
                                                               const std::string& default_name) = 0;
};

}  // namespace zoralt
