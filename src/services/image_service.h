// The clipboard image: reading it into a record with a preview, and its three exports (an
// image file, a one-page PDF, a PNG data URI on the clipboard).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/image.h"
#include "platform/clipboard.h"
#include "platform/save_dialog.h"
#include "support/json.h"
#include "support/result.h"

namespace zoralt {

/// What get_clipboard_image answers. The preview, not the image, crosses the bridge.
struct ClipboardImageRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t size_bytes = 0;  // the RGBA pixel data as read, not a file size
    std::string size_str;
    std::string preview_base64;  // "data:image/png;base64,..." of the preview

    friend bool operator==(const ClipboardImageRecord&, const ClipboardImageRecord&) = default;
};

Json to_json(const ClipboardImageRecord& record);

/// `bytes` for people: "19.5 KB" below 1 MiB (one decimal), "7.91 MB" from 1 MiB on (two).
std::string clipboard_image_size_text(std::uint64_t bytes);

/// The local date and time of `when` as "20240131_235959", for default file names.
std::string file_time_stamp(std::time_t when);

/// The clipboard's image decoder (ClipboardImageDecoder) on our own codecs: every format that
/// decode_image() reads, as 8-bit RGBA rows; its errors are the codec's.
Result<ClipboardImage> decode_clipboard_image(std::string_view file);

enum class SaveFormat { Png, Jpeg, Webp };

/// The format a chosen file name asks for: the text after the name's last full stop (not a
/// leading one), any letter case: "jpg" and "jpeg" JPEG, "webp" WebP, anything else PNG.
SaveFormat save_format_for(const std::filesystem::path& path);

/// Error texts of the exports, by cause.
inline constexpr const char* kNoClipboardImage = "No image found on system clipboard";
inline constexpr const char* kBadClipboardBuffer = "Failed to process image buffer";
inline constexpr const char* kFileSaveCancelled = "User cancelled file save";
inline constexpr const char* kPdfSaveCancelled = "User cancelled PDF save";
/// Where no desktop toolkit runs (zoralt-call on its own) there is no dialog to ask with.
inline constexpr const char* kNoSaveDialog =
    "No save dialog is available here: saving a file needs the running launcher";

class ImageService {
public:
    static constexpr int kReadAttempts = 4;
    static constexpr std::chrono::milliseconds kRetryPause{25};
    using Pause = std::function<void(std::chrono::milliseconds)>;
    using Clock = std::function<std::time_t()>;

    /// `clipboard` and `save_dialog` may be null (no clipboard, no desktop); `save_dialog` must
    /// outlive the service. `pause` and `now` default to sleeping and the system clock.
    ImageService(std::shared_ptr<Clipboard> clipboard, SaveDialog* save_dialog, Pause pause = {}, Clock now = {});

    /// The clipboard image as a record, or nothing when no attempt of four could read one.
    /// While the clipboard reports no change since the last call, the last answer is given
    /// again without reading anything. Main thread only, like every command.
    std::optional<ClipboardImageRecord> get_clipboard_image();

    /// The image an export works on: decoded from `base64_data` (a data URI or plain Base64)
    /// when given, else read from the clipboard (four attempts).
    Result<Image> load_image(const std::optional<std::string>& base64_data);

    /// Asks for a file name and writes PNG, JPEG or WebP by its extension; answers the path.
    Result<std::string> save_clipboard_image(const std::optional<std::string>& base64_data);

    /// Asks for a file name and writes a one-page PDF holding the image as JPEG; answers the path.
    Result<std::string> save_clipboard_image_as_pdf(const std::optional<std::string>& base64_data);

    /// Places the image's PNG data URI on the clipboard as text. The text is not marked as seen,
    /// so the clipboard monitor records it like anything the user copies.
    Status copy_clipboard_image_as_base64(const std::optional<std::string>& base64_data);

private:
    std::optional<ClipboardImage> read_clipboard_image();
    std::optional<ClipboardImageRecord> read_record();

    struct Cached {
        std::uint64_t change_count = 0;
        std::optional<ClipboardImageRecord> record;
    };

    std::shared_ptr<Clipboard> m_clipboard;
    SaveDialog* m_save_dialog;
    Pause m_pause;
    Clock m_now;
    std::optional<Cached> m_cache;
};

}  // namespace zoralt
