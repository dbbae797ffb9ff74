// The history of copied texts and its file. Shared by the command handlers and the clipboard
// monitor thread; every operation takes the history's own lock.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/clipboard_item.h"

namespace zoralt {

class ClipboardHistory {
public:
    static constexpr size_t kMaxEntries = 100;

    /// Loads `file` strictly (every key of every entry, with its type); anything else gives an
    /// empty history and leaves the file as it is until the next change rewrites it.
    explicit ClipboardHistory(std::filesystem::path file);

    /// A copy of the entries, most recent first.
    std::vector<ClipboardItem> items() const;

    /// Entries whose lower-cased content or type contains the trimmed, lower-cased query; all of
    /// them for a blank query.
    std::vector<ClipboardItem> search(std::string_view query) const;

    /// The newest entry's text, if any.
    std::optional<std::string> newest_content() const;

    /// Puts `item` first, drops older entries with the same content, keeps the newest 100 and
    /// writes the file, all under the lock. A failed write is ignored.
    void record(ClipboardItem item);

    /// Removes every entry with this id (none is fine), then writes the file.
    void remove(std::string_view id);

    /// Removes every entry, then writes the file.
    void clear();

private:
    void save_locked() const;

    const std::filesystem::path m_file;
    mutable std::mutex m_lock;
    std::vector<ClipboardItem> m_items;
};

}  // namespace zoralt
