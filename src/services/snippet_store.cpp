#include "services/snippet_store.h"

#include <algorithm>

#include "services/record_json.h"
#include "support/files.h"
#include "support/strict_json.h"

namespace zoralt {

SnippetStore::SnippetStore(std::filesystem::path file, Clock clock, NewId new_id)
    : m_file(std::move(file)), m_clock(std::move(clock)), m_new_id(std::move(new_id)) {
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

void SnippetStore::save(SnippetItem snippet) {
    if (snippet.id.empty()) snippet.id = m_new_id();
    if (snippet.created_at == 0) snippet.created_at = m_clock();
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_items, [&](const SnippetItem& old) {
            return old.id == snippet.id || old.trigger == snippet.trigger;
        });
        m_items.insert(m_items.begin(), std::move(snippet));
    }
    write_file();
}

void SnippetStore::remove(std::string_view id) {
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_items, [&](const SnippetItem& old) { return old.id == id; });
    }
    write_file();
}

void SnippetStore::write_file() {
    std::lock_guard guard(m_lock);
    (void)create_private_folder(m_file.parent_path());
    (void)replace_file(m_file, render_record_file(m_items));
}

}  // namespace zoralt
