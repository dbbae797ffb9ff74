// The clipboard history, the text last seen on the clipboard, the snippets, and the monitor
// thread that records what the user copies.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clipboard.h"
#include "platform/file_system.h"
#include "services/clipboard_history.h"
#include "services/snippet_store.h"
#include "support/result.h"

namespace zoralt {

/// The clipboard text most recently recorded or placed by the program. Its own lock, never held
/// together with the history's.
class LastSeenText {
public:
    /// Replaces the text unless it is equal; answers whether it changed (one locked step).
    bool replace_if_different(const std::string& text);
    void set(std::string text);
    std::string get() const;

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

/// What one monitor cycle works with; shared between the service and its thread.
struct ClipboardMonitorState {
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<ClipboardHistory> history;
    std::shared_ptr<LastSeenText> last_seen;
    std::function<std::int64_t()> clock;
    std::function<std::string()> new_id;
    // The monitor thread's own: the change count of the clipboard it last read to an end (or gave
    // up on), and how many reads failed at the change count it is still trying.
    std::optional<std::uint64_t> last_change_count;
    std::optional<std::uint64_t> failing_change_count;
    int failed_reads = 0;
};

/// How many reads one copy gets before the monitor gives up on it until the clipboard changes.
/// An owner that was busy for a moment answers a later cycle; one that hangs for good costs this
/// many waits of the clipboard's time limit, one per cycle.
inline constexpr int kClipboardReadAttempts = 4;

/// One cycle after the pause: read the clipboard if it may have changed, and record a new,
/// non-blank text of at most ClipboardHistory::kMaxTextBytes. A read that fails leaves the
/// clipboard to be read again by the next cycles, up to kClipboardReadAttempts reads in all.
/// Answers whether an entry was recorded.
bool run_monitor_cycle(ClipboardMonitorState& state);

class ClipboardService {
public:
    static constexpr std::chrono::milliseconds kMonitorPeriod{350};
    /// The longest the monitor sleeps on an unchanged clipboard before it looks again.
    static constexpr std::chrono::milliseconds kIdleWaitLimit{60'000};

    /// Loads the history and the snippets from `data_folder`, removes the temporary files a
    /// killed process left there (see remove_leftover_temporaries()) and sets the last-seen text
    /// to the newest entry. `clipboard` may be null (no clipboard on this system): copying then
    /// fails and no monitor can run.
    ClipboardService(const std::filesystem::path& data_folder, std::shared_ptr<Clipboard> clipboard);

    /// Starts the monitor thread: a pause, then a cycle, for the life of the process. The
    /// thread is never joined and owns shared handles to what it uses.
    void start_monitor();

    ClipboardHistory& history() { return *m_history; }
    LastSeenText& last_seen() { return *m_last_seen; }

    /// What the monitor thread works with: shared handles to the clipboard, the history and the
    /// last-seen text, the system clock and fresh UUIDs.
    ClipboardMonitorState monitor_state() const;
    SnippetStore& snippets() { return m_snippets; }

    /// Marks `content` as seen, then puts it on the clipboard, so the monitor does not record it.
    Status copy_to_clipboard(const std::string& content);

private:
    std::shared_ptr<Clipboard> m_clipboard;
    std::shared_ptr<ClipboardHistory> m_history;
    std::shared_ptr<LastSeenText> m_last_seen;
    SnippetStore m_snippets;
};

/// Milliseconds since the Unix epoch, now.
std::int64_t now_in_epoch_ms();

}  // namespace zoralt
