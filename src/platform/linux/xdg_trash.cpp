#include "platform/linux/xdg_trash.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/xdg_user_folders.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;

// What could not be removed: the first item, named inside the trash with the system's reason,
// and how many more there were.
class Leftovers {
public:
    explicit Leftovers(fs::path trash) : m_trash(std::move(trash)) {}

    void add(const fs::path& item, const std::error_code& error) {
        if (m_count++ > 0) return;
        m_first = "\"" + item.lexically_relative(m_trash).string() + "\"";
        m_reason = error.message();
    }

    Status status() const {
        if (m_count == 0) return ok_status();
        std::string text = "The trash could not be emptied: " + m_first;
        if (m_count > 1)
            text += " and " + std::to_string(m_count - 1) + (m_count == 2 ? " other item" : " other items");
        return fail(text + " could not be removed (" + m_reason + ")");
    }

private:
    fs::path m_trash;
    std::size_t m_count = 0;
    std::string m_first;
    std::string m_reason;
};

bool is_gone(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// The entries of `folder`, read in full before any is removed: removing while reading may skip
// some. A folder that cannot be read to its end stays behind, so it counts as a leftover.
std::vector<fs::path> entries_of(const fs::path& folder, Leftovers& leftovers, bool& complete) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    complete = !error || is_gone(error);
    if (!complete) leftovers.add(folder, error);
    return entries;
}

// Removes `item`; a real folder is emptied first, a link is removed itself and never followed.
// Whatever cannot be removed stays and is noted, and the rest still goes. True when it is gone.
bool remove_tree(const fs::path& item, Leftovers& leftovers) {
    std::error_code error;
    const auto status = fs::symlink_status(item, error);
    if (is_gone(error)) return true;
    if (!error && fs::is_directory(status)) {
        bool complete = true;
        for (const auto& entry : entries_of(item, leftovers, complete))
            complete = remove_tree(entry, leftovers) && complete;
        if (!complete) return false;
    }
    if (!error) fs::remove(item, error);
    if (error && !is_gone(error)) {
        leftovers.add(item, error);
        return false;
    }
    return true;
}

// The content of `folder` (all but the names in `keep`), when it is a real folder and not a link
// to one elsewhere: a trash whose "files" pointed into the user's documents must not empty those.
// Answers the names of the entries left behind.
std::set<std::string> remove_content(const fs::path& folder, Leftovers& leftovers,
                                     const std::set<std::string>& keep = {}) {
    std::set<std::string> left;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return left;
    bool complete = true;
    for (const auto& entry : entries_of(folder, leftovers, complete)) {
        const std::string name = entry.filename().string();
        if (keep.contains(name) || !remove_tree(entry, leftovers)) left.insert(name);
    }
    return left;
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
    return empty_trash_folder(*trash);
}

Status empty_trash_folder(const fs::path& trash) {
    Leftovers leftovers(trash);
    // Files before their records: a record without its file is the state every trash reader
    // already ignores (trashing begins that way), a file without its record is not. So the
    // record of a file that stays stays too, and the file can still be restored or retried.
    std::set<std::string> kept_records;
    for (const auto& name : remove_content(trash / "files", leftovers)) kept_records.insert(name + ".trashinfo");
    remove_content(trash / "info", leftovers, kept_records);
    remove_content(trash / "expunged", leftovers);
    std::error_code error;
    fs::remove(trash / "directorysizes", error);
    if (error && !is_gone(error)) leftovers.add(trash / "directorysizes", error);
    return leftovers.status();
}

}  // namespace zoralt
