// The user's snippets and their file. Used by command handlers only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/snippet_item.h"
#include "support/result.h"

namespace zoralt {

class SnippetStore {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the Unix epoch
    using NewId = std::function<std::string()>;   // a fresh UUID v4

    /// Loads `file` strictly; when it is missing or broken the list is the two default snippets,
    /// made afresh (new ids, the current time) and not written until the first change.
    SnippetStore(std::filesystem::path file, Clock clock, NewId new_id);

    /// A copy of the list, most recently saved first.
    std::vector<SnippetItem> items() const;

    /// Gives an empty id a fresh one and a zero time the current one, removes every snippet with
    /// the same id or the same trigger, puts the snippet first and writes the file. When the
    /// write fails the list stays as it was and the system's description is answered.
    Status save(SnippetItem snippet);

    /// Removes every snippet with this id (none is fine), then writes the file; nothing changes
    /// when the write fails.
    Status remove(std::string_view id);

private:
    /// Writes `items` to the file and, only when that succeeds, makes them the list.
    Status replace_locked(std::vector<SnippetItem> items);

    const std::filesystem::path m_file;
    Clock m_clock;
    NewId m_new_id;
    mutable std::mutex m_lock;
    std::vector<SnippetItem> m_items;
};

}  // namespace zoralt
