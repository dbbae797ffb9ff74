// The system clipboard, as the history and the page's copy actions use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace zoralt {

/// Error texts of the clipboard layer, by cause.
inline constexpr const char* kClipboardEmpty =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
inline constexpr const char* kClipboardUnsupported =
    "The selected clipboard is not supported with the current system configuration.";
inline constexpr const char* kClipboardOccupied =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr const char* kClipboardConversionFailed =
    "The image or the text that was about the be transferred to/from the clipboard could not be converted to the "
    "appropriate format.";
inline constexpr const char* kClipboardUnknownError = "Unknown error while interacting with the clipboard: ";

/// What one read of the clipboard's text came to.
struct ClipboardText {
    enum class Outcome {
        text,     // `text` holds the clipboard's text
        nothing,  // there is nothing to take: no text, a text marked secret, or one above the size asked for
        failed,   // the owner did not answer in time, or not usably: a later read may succeed
    };
    Outcome outcome = Outcome::nothing;
    std::string text;

    static ClipboardText of(std::string text) { return {Outcome::text, std::move(text)}; }
    static ClipboardText nothing() { return {}; }
    static ClipboardText failure() { return {Outcome::failed, {}}; }
    friend bool operator==(const ClipboardText&, const ClipboardText&) = default;
};

/// An image read from the clipboard, as 8-bit RGBA rows from the top.
struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 4 × width × height bytes when the reader did its job
};

/// Turns an image file that another program put on the clipboard (PNG, JPEG, WebP, BMP, ...) into
/// 8-bit RGBA rows, or says why it cannot. The reader hands it the bytes it took and tries the
/// next format on an error. Runs on the reading thread; bound by the CPU alone.
using ClipboardImageDecoder = std::function<Result<ClipboardImage>(std::string_view file)>;

class Clipboard {
public:
    virtual ~Clipboard() = default;

    /// A number that changes whenever the clipboard's content may have changed, so an unchanged
    /// clipboard need not be read again; nothing when this implementation cannot tell.
    /// Safe to call from the monitor thread.
    virtual std::optional<std::uint64_t> change_count() = 0;

    /// Blocks until change_count() may differ from `seen`, or `limit` has passed, so that an idle
    /// monitor sleeps instead of looking every period. The default returns at once, for a
    /// clipboard that cannot be waited on. Safe to call from the monitor thread.
    virtual void wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) {
        (void)seen;
        (void)limit;
    }

    /// One attempt at reading the clipboard's text, as valid UTF-8 cut at its first NUL. Nothing
    /// when there is no text, its owner marks it as a password manager's secret (or does not
    /// say which targets it offers, so it cannot be told), or it is above `max_bytes`, which the
    /// implementation stops taking in as soon as it knows. A failure when the owner does not
    /// answer within the implementation's time limit or answers with something unusable: the
    /// caller decides whether and when to ask again. Safe to call from the monitor thread.
    virtual ClipboardText read_text(std::size_t max_bytes) = 0;

    /// Puts `text` on the clipboard. Called on the main thread. Error texts: the constants above.
    virtual Status write_text(const std::string& text) = 0;

    /// One attempt at reading the clipboard's image, within the implementation's time and size
    /// limits. Fails (with the constants above) when there is no image, the owner does not
    /// answer in time, or its data cannot be turned into pixels; callers retry. Main thread.
    /// Clipboards without images keep this default.
    virtual Result<ClipboardImage> read_image() { return fail(kClipboardEmpty); }
};

}  // namespace zoralt
