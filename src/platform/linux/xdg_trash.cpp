#include "platform/linux/xdg_trash.h"

#include <cstdlib>

#include "platform/linux/xdg_user_folders.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;

// The content of `folder`, when it is a real folder and not a link to one elsewhere: a trash
// whose "files" pointed into the user's documents must not empty those.
void remove_content(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    fs::directory_iterator it(folder, error);
    if (error) return;
    std::vector<fs::path> children;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        children.push_back(it->path());
    }
    // remove_all deletes a link itself, not what it points to.
    for (const auto& child : children) fs::remove_all(child, error);
}

}  // namespace

std::optional<fs::path> XdgTrash::folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / "Trash";
    if (const auto home = home_folder()) return *home / ".local/share/Trash";
    return std::nullopt;
}

Status XdgTrash::empty() {
    const auto trash = folder();
    if (!trash) return fail("The trash cannot be found: there is no home folder");
    empty_trash_folder(*trash);
    return ok_status();
}

void empty_trash_folder(const fs::path& trash) {
    // Files before their records: a record without its file is the state every trash reader
    // already ignores (trashing begins that way), a file without its record is not.
    remove_content(trash / "files");
    remove_content(trash / "info");
    remove_content(trash / "expunged");
    std::error_code error;
    fs::remove(trash / "directorysizes", error);
}

}  // namespace zoralt
