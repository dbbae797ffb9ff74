// The clipboard on Windows: Unicode text, read and written through a window of our own, and
// images read as PNG files or device-independent bitmaps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/clipboard.h"

struct HWND__;

namespace zoralt {

class Win32Clipboard : public Clipboard {
public:
    /// Starts a thread with a message-only window that owns what write_text places and listens
    /// for clipboard updates. Nothing when the window cannot be made. Images are turned into
    /// pixels by `decode_image`; without it no image can be read.
    static std::shared_ptr<Win32Clipboard> open(ClipboardImageDecoder decode_image = {});

    /// Ends the window's thread. What we placed on the clipboard stays there.
    ~Win32Clipboard() override;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;

    /// The system's clipboard sequence number: it changes with every change of the content and
    /// is read without opening the clipboard. Any thread.
    std::optional<std::uint64_t> change_count() override;

    /// Sleeps until the window hears of a clipboard update, or `limit` passes. Any thread.
    void wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) override;

    /// CF_UNICODETEXT as UTF-8 (an unpaired surrogate becomes U+FFFD), cut at its first NUL.
    /// Nothing when there is no text, when it is above `max_bytes` (known from its size before it
    /// is converted), or when the program that placed it asks clipboard monitors and histories to
    /// leave it alone (the formats ExcludeClipboardContentFromMonitorProcessing, or
    /// CanIncludeInClipboardHistory holding 0: what password managers set). A failure when
    /// another program holds the clipboard open through every try (about 100 ms).
    ClipboardText read_text(std::size_t max_bytes) override;

    /// Places `text` as CF_UNICODETEXT, owned by our window. kClipboardOccupied when another
    /// program holds the clipboard open through every try. Any thread; waits for the window's
    /// thread to do it.
    Status write_text(const std::string& text) override;

    /// The registered format "PNG" when present, then CF_DIBV5, then CF_DIB (a bitmap given a
    /// .bmp file header, so alpha, bit-field masks and either row order reach the decoder); the
    /// first whose data decodes wins. Data above 64 MiB is not taken. The clipboard is open only
    /// while one format's bytes are copied, and each decoding happens after it is closed, so
    /// other programs are not held up by it. Errors: kClipboardEmpty when none of the three is
    /// there, kClipboardOccupied when another program holds the clipboard open through every try
    /// (about 100 ms), kClipboardConversionFailed when some are there but none of them decodes
    /// (data above the limit counts as not decoding). A program that renders its data only when
    /// asked is waited for as long as GetClipboardData waits; we set no limit of our own on that.
    /// Any thread.
    Result<ClipboardImage> read_image() override;

private:
    friend struct Win32ClipboardWindow;
    Win32Clipboard() = default;
    void run_window(std::promise<HWND__*>& made);
    // On the window's thread.
    Status place_text(const std::string& text);

    ClipboardImageDecoder m_decode_image;
    HWND__* m_window = nullptr;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_updated;
};

}  // namespace zoralt
