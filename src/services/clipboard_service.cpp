#include "services/clipboard_service.h"

#include <thread>

#include "model/package_info.h"
#include "platform/file_system.h"
#include "services/clipboard_entry.h"
#include "services/identifiers.h"
#include "support/unicode.h"

namespace zoralt {

std::int64_t now_in_epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool LastSeenText::replace_if_different(const std::string& text) {
    std::lock_guard guard(m_lock);
    if (m_text == text) return false;
    m_text = text;
    return true;
}

void LastSeenText::set(std::string text) {
    std::lock_guard guard(m_lock);
    m_text = std::move(text);
}

std::string LastSeenText::get() const {
    std::lock_guard guard(m_lock);
    return m_text;
}

bool run_monitor_cycle(ClipboardMonitorState& state) {
    // An unchanged clipboard is not read again: its owner may hold megabytes.
    const auto change_count = state.clipboard->change_count();
    if (change_count && change_count == state.last_change_count) return false;
    auto read = state.clipboard->read_text(ClipboardHistory::kMaxTextBytes);
    if (read.outcome == ClipboardText::Outcome::failed) {
        // The copy is still there to be read: the change is not taken as seen until a read
        // works, or the owner has had its attempts. A new copy starts its own count.
        if (state.failing_change_count != change_count) state.failed_reads = 0;
        state.failing_change_count = change_count;
        if (++state.failed_reads < kClipboardReadAttempts) return false;
    }
    state.last_change_count = change_count;
    state.failed_reads = 0;
    if (read.outcome != ClipboardText::Outcome::text || read.text.size() > ClipboardHistory::kMaxTextBytes ||
        trim_white_space(read.text).empty())
        return false;
    if (!state.last_seen->replace_if_different(read.text)) return false;
    // The last-seen lock is released before the history's is taken. A write that fails keeps the
    // entry in memory for the next one; the monitor has nobody to tell.
    (void)state.history->record(make_clipboard_item(std::move(read.text), state.new_id(), state.clock()));
    return true;
}

ClipboardService::ClipboardService(const std::filesystem::path& data_folder, std::shared_ptr<Clipboard> clipboard)
    : m_clipboard(std::move(clipboard)),
      m_history(std::make_shared<ClipboardHistory>(data_folder / kClipboardFileName)),
      m_last_seen(std::make_shared<LastSeenText>()),
      m_snippets(data_folder / kSnippetsFileName, now_in_epoch_ms, new_uuid_v4) {
    // Nothing writes to the folder yet (the launcher serves no command and runs no monitor before
    // this, and zoralt-call only gets here when no launcher answers): what a killed process left
    // half-written goes now. The folder is ours alone, so the unprefixed temporaries that earlier
    // versions left for our three files go too.
    static constexpr std::string_view kOurFiles[] = {kConfigFileName, kClipboardFileName, kSnippetsFileName};
    remove_leftover_temporaries(data_folder, kOurFiles);
    m_last_seen->set(m_history->newest_content().value_or(""));
}

ClipboardMonitorState ClipboardService::monitor_state() const {
    return {m_clipboard, m_history, m_last_seen, now_in_epoch_ms, new_uuid_v4, std::nullopt, std::nullopt, 0};
}

void ClipboardService::start_monitor() {
    if (!m_clipboard) return;
    std::thread([state = monitor_state()]() mutable {
        using Clock = std::chrono::steady_clock;
        auto next_cycle = Clock::now() + kMonitorPeriod;
        for (;;) {
            std::this_thread::sleep_until(next_cycle);
            try {
                run_monitor_cycle(state);
            } catch (...) {
                // A cycle that fails (out of memory on a huge text) is skipped like an unreadable clipboard.
            }
            // Until the clipboard changes there is nothing to look at: a hidden, idle launcher
            // sleeps here instead of waking every period.
            if (state.last_change_count) state.clipboard->wait_for_change(*state.last_change_count, kIdleWaitLimit);
            // The cycles keep their grid: after a wait the next one comes when it would have come
            // had the monitor looked every period, so a copy is recorded as soon as by polling.
            const auto now = Clock::now();
            next_cycle += kMonitorPeriod;
            if (next_cycle < now) next_cycle += ((now - next_cycle) / kMonitorPeriod + 1) * kMonitorPeriod;
        }
    }).detach();
}

Status ClipboardService::copy_to_clipboard(const std::string& content) {
    m_last_seen->set(content);
    if (!m_clipboard) return fail(kClipboardUnsupported);
    return m_clipboard->write_text(content);
}

}  // namespace zoralt
