// What the Linux clipboards (X11 and Wayland) share when they take data from another program or
// give it theirs: the limits, the formats asked for, the conversions of the older text forms.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zoralt {

/// How long a clipboard read waits on another program. `answer`: for the owner's next step (an
/// answer to a conversion, the next chunk of data). `read`: in all, however promptly the owner
/// answers each step — one that sends chunks slowly but without end, or offers a thousand image
/// types and answers each slowly, would otherwise hold the reader, and the monitor or main thread
/// waiting on it, for good.
struct ClipboardReadPatience {
    std::chrono::milliseconds answer{500};
    std::chrono::milliseconds read{5000};
};

/// Image files and type lists above this are not taken from another program: 64 MiB holds even
/// an uncompressed 4K screenshot. Texts have the limit their reader asks for.
inline constexpr std::size_t kMaxClipboardDataBytes = 64U << 20;

/// A program that stops taking what we serve for this long is given up.
inline constexpr auto kClipboardTransferIdleLimit = std::chrono::seconds(5);

/// Password managers mark a secret they copy by offering this type as well, whatever its value.
inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

/// The image types we can decode, most preferred first: PNG is lossless, small and what most
/// programs offer; the BMP names are the ones GTK and Qt use.
inline constexpr const char* kClipboardImageTypes[] = {"image/png",   "image/webp",     "image/jpeg",    "image/bmp",
                                                       "image/x-bmp", "image/x-MS-bmp", "image/x-ms-bmp"};

/// Owners offer a few dozen types. Of those we do not know, only this many are considered, so
/// that an absurd list of a million costs no more than an ordinary one.
inline constexpr std::size_t kMaxUnknownClipboardTypes = 128;

/// The wait for the owner's next step, in ms: its allowance, cut short by the read's deadline.
int answer_wait_ms(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds allowance);

/// Latin-1 bytes (the STRING form) as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

/// UTF-8 as Latin-1 for the STRING form; characters outside Latin-1 become '?'.
std::string utf8_to_latin1(std::string_view text);

/// The text up to its first NUL, as programs that end their text with one mean it.
std::string cut_at_nul(std::string text);

}  // namespace zoralt
