// The history of copied texts and its file. Shared by the command handlers and the clipboard
// monitor thread; every operation takes the history's own lock.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/clipboard_item.h"
#include "support/result.h"

namespace zoralt {

class ClipboardHistory {
public:
    static constexpr size_t kMaxEntries = 100;

    // What people copy weighs a few kilobytes; the large copies worth keeping are a long document
    // (a long novel is 1-3 MB of text), a log excerpt (tens of thousands of lines, 1-3 MB) or an
    // image as a base64 data URI (a full-HD screenshot's PNG is 0.5-2.5 MB, a third more as
    // base64; the image tray's own copy makes these). Texts above this are not recorded: they
    // would cost their size again on every keystroke in the clipboard view and on every copy's
    // rewrite of the file, and someone who copies 64 MB wants it pasted, not kept.
    static constexpr size_t kMaxTextBytes = 4U << 20;

    // The history file, and the texts held in memory and sent to the page, stay below this: a few
    // texts at the limit beside a hundred ordinary ones. The oldest entries go first; the newest
    // always stays.
    static constexpr size_t kMaxFileBytes = 16U << 20;

    /// Loads `file` strictly (every key of every entry, with its type); anything else gives an
    /// empty history and leaves the file as it is until the next change rewrites it. A file above
    /// `max_file_bytes` loads its newest entries that fit; it is rewritten at the next change.
    explicit ClipboardHistory(std::filesystem::path file, size_t max_file_bytes = kMaxFileBytes);

    /// A copy of the entries, most recent first.
    std::vector<ClipboardItem> items() const;

    /// Entries whose lower-cased content or type contains the trimmed, lower-cased query; all of
    /// them for a blank query.
    std::vector<ClipboardItem> search(std::string_view query) const;

    /// The newest entry's text, if any.
    std::optional<std::string> newest_content() const;

    /// Puts `item` first, drops older entries with the same content, keeps the newest 100 that
    /// fit within the file's size bound and writes the file, all under the lock. The monitor has nobody to tell about a
    /// failed write, so the entry stays in memory either way and reaches the file with the next write that succeeds;
    /// the answer says whether this one did.
    Status record(ClipboardItem item);

    /// Removes every entry with this id (none is fine), then writes the file. When the write
    /// fails nothing changes, in memory or on disk, and the system's description is answered.
    Status remove(std::string_view id);

    /// Removes every entry, then writes the file; nothing changes when the write fails.
    Status clear();

    /// At least the bytes `item` takes in the file, separator included: the bound is kept on this.
    static size_t stored_bytes(const ClipboardItem& item);

private:
    /// Writes `items` to the file and, only when that succeeds, makes them the history.
    Status replace_locked(std::vector<ClipboardItem> items);
    Status write_locked(const std::vector<ClipboardItem>& items) const;

    const std::filesystem::path m_file;
    const size_t m_max_file_bytes;
    mutable std::mutex m_lock;
    std::vector<ClipboardItem> m_items;
};

}  // namespace zoralt
