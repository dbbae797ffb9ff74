// The clipboard on X11: the CLIPBOARD selection, read and served on connections of our own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/linux/clipboard_transfer.h"

struct _XDisplay;
union _XEvent;

namespace zoralt {

class X11Clipboard : public Clipboard {
public:
    /// Opens two connections to `display_name` (DISPLAY when null): one for reading, used by the
    /// monitor thread, and one whose own thread serves what write_text placed. GTK's connection
    /// is never touched, so nothing here races with the main loop. Nothing without a display.
    /// Images are turned into pixels by `decode_image`; without it no image can be read. The
    /// launcher keeps the default patience; tests that are about the size of an answer rather
    /// than its time give more.
    static std::shared_ptr<X11Clipboard> open(const char* display_name = nullptr,
                                              ClipboardImageDecoder decode_image = {},
                                              ClipboardReadPatience patience = {});

    /// Stops serving (the clipboard then empties if we held it) and closes both connections.
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    /// Counts the CLIPBOARD owner changes the server reported (XFixes), including our own
    /// write_text; reads only events already sent, never asks the owner anything. Nothing when
    /// the server lacks XFixes. Shares a lock with read_text (both belong to the monitor thread).
    std::optional<std::uint64_t> change_count() override;
    /// Sleeps on the reader connection until XFixes reports a new owner. Without XFixes it
    /// returns at once.
    void wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) override;

    /// Converts CLIPBOARD to UTF8_STRING (STRING when that is refused), large texts through INCR.
    /// Fails after 500 ms without an answer from the owner and after 5 s in all however the owner
    /// answers (the default patience); nothing more is asked of it in that read, but the next read asks again. Nothing
    /// for texts above `max_bytes` (at once when the owner announces such a size), and when the
    /// owner offers a password manager's hint or gives no readable list of targets.
    ClipboardText read_text(std::size_t max_bytes) override;

    /// Converts CLIPBOARD to an image target: image/png when offered, then the other image
    /// formats we decode (WebP, JPEG, BMP), then any other image/* target; the first whose data
    /// decodes wins. The same time limits as read_text and files up to 64 MiB; decoding happens
    /// after the reader lock is released, so the monitor is not held up by it. An owner that let
    /// the last read time out is not asked until it answers a text read or the clipboard changes.
    Result<ClipboardImage> read_image() override;

    /// Takes CLIPBOARD and returns at once; the server thread answers requests for `text` until
    /// another program takes CLIPBOARD. Any thread. kClipboardOccupied when the server did not
    /// make us the owner.
    Status write_text(const std::string& text) override;

private:
    struct Transfer;
    // Atoms are the server's, so one set interned on the reader serves both connections.
    struct Atoms {
        unsigned long clipboard = 0;
        unsigned long targets = 0;
        unsigned long utf8_string = 0;
        unsigned long text = 0;
        unsigned long text_plain = 0;
        unsigned long incr = 0;
        unsigned long password_hint = 0;
        unsigned long properties[4] = {};
        std::vector<unsigned long> images;  // the image targets we decode, in order of preference
    };
    // A property's value as the server holds it; format-32 items stay C longs, as Xlib gives them.
    struct Property {
        unsigned long type = 0;
        int format = 0;
        std::string data;
    };

    // Why a conversion gave nothing, where that decides what is asked next.
    enum class Refusal { none, timed_out, too_large };
    using Deadline = std::chrono::steady_clock::time_point;

    X11Clipboard() = default;

    // Reading; everything under m_reader_lock. A read's conversions share one deadline.
    bool wait_for_reader(const std::function<bool(const _XEvent&)>& wanted, _XEvent& found, int timeout_ms);
    void note_reader_event(const _XEvent& event);
    void take_reader_events();
    bool owner_known_hung();
    // Values above `limit` bytes are refused (too_large) without being taken in.
    std::optional<Property> convert(unsigned long target, Deadline deadline, std::size_t limit, Refusal& why);
    std::optional<Property> take_property(unsigned long property, bool delete_it, std::size_t limit, Refusal& why);
    std::optional<Property> read_incr(unsigned long property, const Property& announcement, Deadline deadline,
                                      std::size_t limit, Refusal& why);
    std::vector<unsigned long> image_targets(const std::optional<Property>& targets);

    // Serving; everything under m_writer_lock.
    void serve();
    void drain_writer();
    void handle_writer_event(_XEvent& event);
    void answer_request(_XEvent& event);
    void continue_transfer(unsigned long window, unsigned long property);
    void drop_stale_transfers();

    Atoms m_atoms;
    ClipboardImageDecoder m_decode_image;

    std::mutex m_reader_lock;
    ClipboardReadPatience m_patience;
    _XDisplay* m_reader = nullptr;
    unsigned long m_reader_window = 0;
    int m_xfixes_event_base = -1;
    std::uint64_t m_changes = 0;
    // The change count at which an owner last let a read time out, until it answers again. Image
    // reads do not ask it meanwhile: the image service's retries would each wait the whole limit.
    std::optional<std::uint64_t> m_hung_at;
    unsigned m_next_property = 0;

    std::mutex m_writer_lock;
    _XDisplay* m_writer = nullptr;
    unsigned long m_writer_window = 0;
    std::shared_ptr<const std::string> m_text;  // null while another program owns CLIPBOARD
    std::vector<std::unique_ptr<Transfer>> m_transfers;

    int m_wake_pipe[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_server;
};

}  // namespace zoralt
