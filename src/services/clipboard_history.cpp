#include "services/clipboard_history.h"

#include <algorithm>

#include "model/record_json.h"
#include "platform/file_system.h"
#include "support/files.h"
#include "support/strict_json.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

// A string's size in the file: escaped as the writer escapes, in quotation marks.
size_t json_string_bytes(std::string_view text) {
    size_t bytes = 2;
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            bytes += 2;
        else if (c < 0x20)
            bytes += 6;
        else
            bytes += 1;
    }
    return bytes;
}

// Keeps the newest entries whose file size fits `bound`, and always the newest one.
void drop_oldest_beyond(size_t bound, std::vector<ClipboardItem>& items) {
    size_t total = 0;
    for (size_t kept = 0; kept < items.size(); ++kept) {
        total += ClipboardHistory::stored_bytes(items[kept]);
        if (kept > 0 && total > bound) {
            items.resize(kept);
            return;
        }
    }
}

}  // namespace

size_t ClipboardHistory::stored_bytes(const ClipboardItem& item) {
    // The keys, the indentation, the separators and three numbers of up to 20 digits.
    constexpr size_t kLayoutBytes = 200;
    return kLayoutBytes + json_string_bytes(item.id) + json_string_bytes(item.content) +
           json_string_bytes(item.preview) + json_string_bytes(item.item_type);
}

ClipboardHistory::ClipboardHistory(std::filesystem::path file, size_t max_file_bytes)
    : m_file(std::move(file)), m_max_file_bytes(max_file_bytes) {
    const auto text = read_file(m_file);
    if (!text) return;
    const auto document = parse_strict_json(*text);
    if (!document) return;
    if (auto items = clipboard_items_from_json(*document)) m_items = std::move(*items);
    // A file written before the bound existed, or by hand, may hold gigabytes.
    drop_oldest_beyond(m_max_file_bytes, m_items);
}

std::vector<ClipboardItem> ClipboardHistory::items() const {
    std::lock_guard guard(m_lock);
    return m_items;
}

std::vector<ClipboardItem> ClipboardHistory::search(std::string_view query) const {
    const std::string needle = to_lower(trim_white_space(query));
    auto items = this->items();
    if (needle.empty()) return items;
    std::erase_if(items, [&](const ClipboardItem& item) {
        return to_lower(item.content).find(needle) == std::string::npos &&
               to_lower(item.item_type).find(needle) == std::string::npos;
    });
    return items;
}

std::optional<std::string> ClipboardHistory::newest_content() const {
    std::lock_guard guard(m_lock);
    if (m_items.empty()) return std::nullopt;
    return m_items.front().content;
}

Status ClipboardHistory::record(ClipboardItem item) {
    std::lock_guard guard(m_lock);
    std::erase_if(m_items, [&](const ClipboardItem& old) { return old.content == item.content; });
    m_items.insert(m_items.begin(), std::move(item));
    if (m_items.size() > kMaxEntries) m_items.resize(kMaxEntries);
    drop_oldest_beyond(m_max_file_bytes, m_items);
    return write_locked(m_items);
}

Status ClipboardHistory::remove(std::string_view id) {
    std::lock_guard guard(m_lock);
    auto kept = m_items;
    std::erase_if(kept, [&](const ClipboardItem& item) { return item.id == id; });
    return replace_locked(std::move(kept));
}

Status ClipboardHistory::clear() {
    std::lock_guard guard(m_lock);
    return replace_locked({});
}

Status ClipboardHistory::replace_locked(std::vector<ClipboardItem> items) {
    // The user is told when a change could not be saved; memory that went ahead of the file would
    // show a change that is undone at the next start.
    auto written = write_locked(items);
    if (written) m_items = std::move(items);
    return written;
}

Status ClipboardHistory::write_locked(const std::vector<ClipboardItem>& items) const {
    // The folder is made for every write, recordings included: a history that is only kept in
    // memory until the user happens to delete an entry would be lost at the next start.
    (void)create_private_folder(m_file.parent_path());
    return replace_file(m_file, render_record_file(items));
}

}  // namespace zoralt
