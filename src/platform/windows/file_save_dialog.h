// The Windows "save as" dialog (IFileSaveDialog).
#pragma once

#include "platform/save_dialog.h"

struct HWND__;

namespace zoralt {

class FileSaveDialog : public SaveDialog {
public:
    /// `owner`: the window the dialog belongs to (it is modal to it); null for none.
    explicit FileSaveDialog(HWND__* owner) : m_owner(owner) {}

    /// The filters as "PNG Image (*.png)" with the pattern "*.png" (patterns joined by ";"), the
    /// first selected, `default_name` in the name field, no title and no starting folder. Nothing
    /// when the user cancels or the dialog cannot be shown. Main thread, which must have COM
    /// initialised as a single-threaded apartment.
    std::optional<std::filesystem::path> ask_save_path(const std::vector<SaveFilter>& filters,
                                                       const std::string& default_name) override;

private:
    HWND__* m_owner;
};

}  // namespace zoralt
