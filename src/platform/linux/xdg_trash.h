// The freedesktop trash in the user's data folder.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/trash.h"

namespace zoralt {

class XdgTrash : public Trash {
public:
    /// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash, resolved at each emptying.
    Status empty() override;

    /// The trash folder as the environment says now; nothing without a home folder.
    static std::optional<std::filesystem::path> folder();
};

/// Deletes the content of the trash at `trash`: its files, their info records, and the size
/// cache that describes them. Links inside are removed, never followed, and the "files" and
/// "info" folders are emptied only when they are real folders. What cannot be deleted stays,
/// with its record, and everything else still goes. Error text: the first item left (named
/// inside the trash), how many more, and the system's reason.
Status empty_trash_folder(const std::filesystem::path& trash);

}  // namespace zoralt
