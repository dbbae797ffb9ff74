// The clipboard under Wayland, watched natively through the compositor's data-control protocol,
// on a connection and thread of our own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/linux/clipboard_transfer.h"

struct wl_display;
struct wl_proxy;

namespace zoralt {

struct DataControlProtocol;

class WaylandClipboard : public Clipboard {
public:
    /// Connects to `display_name` (WAYLAND_DISPLAY when null) and watches the regular clipboard
    /// of its first seat through `ext_data_control_manager_v1`, else `zwlr_data_control_manager_v1`.
    /// Nothing when there is no Wayland display, or it offers neither protocol (GNOME): the X11
    /// clipboard is then the one to use. The connection is ours alone; its thread dispatches the
    /// compositor's events and serves what write_text placed. Images are turned into pixels by
    /// `decode_image`; without it no image can be read. The primary selection is not watched.
    static std::shared_ptr<WaylandClipboard> open(const char* display_name = nullptr,
                                                  ClipboardImageDecoder decode_image = {},
                                                  ClipboardReadPatience patience = {});

    /// Stops the thread, gives up what we serve and closes the connection.
    ~WaylandClipboard() override;
    WaylandClipboard(const WaylandClipboard&) = delete;
    WaylandClipboard& operator=(const WaylandClipboard&) = delete;

    /// Counts the compositor's announcements of a new clipboard content (our own write_text
    /// included); asks no program anything.
    std::optional<std::uint64_t> change_count() override;
    /// Sleeps until the compositor announces a new content, or `limit` has passed.
    void wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) override;

    /// Takes the offer's text as text/plain;charset=utf-8, else UTF8_STRING, text/plain, TEXT or
    /// STRING (Latin-1), whichever is offered first in that order. Nothing when no text is
    /// offered, the offer includes a password manager's hint, or the text is above `max_bytes`
    /// (reading stops as soon as it is). Fails when the owner does not answer within the
    /// patience's limits; the next read asks again.
    ClipboardText read_text(std::size_t max_bytes) override;

    /// Takes an offered image: image/png first, then the other types we decode, then any other
    /// image/* type; the first whose data decodes wins. The same time limits as read_text and
    /// files up to kMaxClipboardDataBytes. An owner that let the last read time out is not asked
    /// until it answers a text read or the clipboard changes.
    Result<ClipboardImage> read_image() override;

    /// Makes a source of ours the clipboard and returns at once; the thread serves `text` to
    /// whoever asks until another program replaces it. Any thread. kClipboardOccupied when the
    /// connection to the compositor is lost.
    Status write_text(const std::string& text) override;

    /// write_text, with `extra_types` offered as well (served empty): a password manager's hint,
    /// so that clipboard histories leave the text out.
    Status write_text_offering(const std::string& text, std::span<const std::string> extra_types);

private:
    struct Transfer;
    enum class Refusal { none, timed_out, too_large };
    using Deadline = std::chrono::steady_clock::time_point;

    WaylandClipboard() = default;

    // The compositor's events, on the thread.
    static void on_data_offer(void* self, wl_proxy* device, wl_proxy* offer);
    static void on_selection(void* self, wl_proxy* device, wl_proxy* offer);
    static void on_finished(void* self, wl_proxy* device);
    static void on_primary_selection(void* self, wl_proxy* device, wl_proxy* offer);
    static void on_offer(void* self, wl_proxy* offer, const char* mime_type);
    static void on_send(void* self, wl_proxy* source, const char* mime_type, std::int32_t fd);
    static void on_cancelled(void* self, wl_proxy* source);

    void run();
    void continue_transfers();
    void connection_lost();

    // Reading; asks the current offer for `mime_type` and reads the answer, under the deadline.
    // Nothing (and `why` untouched) when the clipboard changed since `change` was seen.
    std::optional<std::string> receive(const std::string& mime_type, std::uint64_t change, Deadline deadline,
                                       std::size_t limit, Refusal& why);
    // Sends what was queued; false when the connection is gone.
    bool flush();
    void wake();

    const DataControlProtocol* m_protocol = nullptr;
    ClipboardImageDecoder m_decode_image;
    ClipboardReadPatience m_patience;

    wl_display* m_display = nullptr;
    wl_proxy* m_manager = nullptr;
    std::uint32_t m_manager_version = 0;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_device = nullptr;

    // Everything below is shared between the thread and the callers, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_changes = 0;
    std::optional<std::uint64_t> m_hung_at;                      // the change at which an owner let a read time out
    std::map<wl_proxy*, std::vector<std::string>> m_new_offers;  // announced, not yet named
    wl_proxy* m_offer = nullptr;                                 // the clipboard's content
    std::vector<std::string> m_offer_types;
    wl_proxy* m_source = nullptr;  // ours, while it is the clipboard
    std::shared_ptr<const std::string> m_text;
    std::vector<std::string> m_source_types;
    std::vector<std::unique_ptr<Transfer>> m_transfers;  // touched by the thread alone

    int m_wake_pipe[2] = {-1, -1};
    bool m_stopping = false;
    bool m_lost = false;  // the compositor closed the connection
    std::thread m_thread;
};

}  // namespace zoralt
