/*
 * Keeps the snippets in memory behind m_lock, loaded once at construction. Each change edits a
 * copy of the list, writes the whole file from it and swaps the copy in only when the write
 * succeeds, so memory and file stay in step.
 */
#include "services/snippet_store.h"

#include <algorithm>

#include "model/record_json.h"
#include "platform/file_system.h"
#include "support/files.h"
#include "support/strict_json.h"

namespace zoralt {

SnippetStore::SnippetStore(std::filesystem::path file, Clock clock, NewId new_id)
    : m_file(std::move(file)), m_clock(std::move(clock)), m_new_id(std::move(new_id)) {
    // A failure in reading, strict parsing or conversion falls through to the defaults.
    if (const auto text = read_file(m_file)) {
        if (const auto document = parse_strict_json(*text)) {
            if (auto items = snippets_from_json(*document)) {
                m_items = std::move(*items);
                return;
            }
        }
    }
    const auto now = m_clock();
    m_items = {
        {m_new_id(), "!email", "My Email", "user@example.com", now},
        {m_new_id(), "!zoom", "Zoom Meeting Link", "https://zoom.us/j/1234567890", now},
    };
}

std::vector<SnippetItem> SnippetStore::items() const {
    std::lock_guard guard(m_lock);
    return m_items;
}

Status SnippetStore::save(SnippetItem snippet) {
    // Both functions are called before the lock is taken.
    if (snippet.id.empty()) snippet.id = m_new_id();
    if (snippet.created_at == 0) snippet.created_at = m_clock();
    std::lock_guard guard(m_lock);
    auto items = m_items;
    // A new snippet whose trigger is already in use replaces that older snippet, so no two
    // snippets share a trigger.
    std::erase_if(items,
                  [&](const SnippetItem& old) { return old.id == snippet.id || old.trigger == snippet.trigger; });
    // Putting the snippet at the front keeps the list most recently saved first.
    items.insert(items.begin(), std::move(snippet));
    return replace_locked(std::move(items));
}

Status SnippetStore::remove(std::string_view id) {
    std::lock_guard guard(m_lock);
    auto items = m_items;
    // An unknown id still rewrites the file with the unchanged list.
    std::erase_if(items, [&](const SnippetItem& old) { return old.id == id; });
    return replace_locked(std::move(items));
}

// The caller must hold m_lock.
Status SnippetStore::replace_locked(std::vector<SnippetItem> items) {
    // A change the file did not take is not shown either: it would be gone at the next start
    // after the user was told it was saved.
    (void)create_private_folder(m_file.parent_path());
    auto written = replace_file(m_file, render_record_file(items));
    if (written) m_items = std::move(items);
    return written;
}

}  // namespace zoralt
