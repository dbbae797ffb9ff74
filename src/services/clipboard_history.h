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
#include "support/result.h"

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
    /// writes the file, all under the lock. The monitor has nobody to tell about a failed write,
    /// so the entry stays in memory either way and reaches the file with the next write that
    /// succeeds; the answer says whether this one did.
    Status record(ClipboardItem item);

    /// Removes every entry with this id (none is fine), then writes the file. When the write
    /// fails nothing changes, in memory or on disk, and the system's description is answered.
    Status remove(std::string_view id);

    /// Removes every entry, then writes the file; nothing changes when the write fails.
    Status clear();

private:
    /// Writes `items` to the file and, only when that succeeds, makes them the history.
    Status replace_locked(std::vector<ClipboardItem> items);
    Status write_locked(const std::vector<ClipboardItem>& items) const;

    const std::filesystem::path m_file;
    mutable std::mutex m_lock;
    std::vector<ClipboardItem> m_items;
};

}  // namespace zoralt
