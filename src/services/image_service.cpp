/*
 * Reads the clipboard image into a record with a small PNG preview, and exports an image as an
 * image file, a one-page PDF or a PNG data URI placed back on the clipboard; the image comes from
 * a Base64 string or from the clipboard. get_clipboard_image compares the clipboard's change count
 * with the cached one and calls read_record only when they differ. read_record and
 * read_clipboard_image retry up to kReadAttempts times, calling the injected Pause between
 * attempts. The exports all start from load_image, build the whole file in memory, and then hand
 * it to replace_file. The injected Pause and Clock let callers replace sleeping and the system
 * clock.
 */
#include "services/image_service.h"

#include <algorithm>
#include <thread>

#include "platform/file_system.h"
#include "services/image_codecs.h"
#include "services/image_scaling.h"
#include "services/pdf_writer.h"
#include "support/base64.h"
#include "support/number_text.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::string_view kPngDataUriPrefix = "data:image/png;base64,";
constexpr int kJpegQuality = 75;

// The same form serves both the preview in a record and the text that
// copy_clipboard_image_as_base64 writes.
std::string png_data_uri(std::string_view png) { return std::string(kPngDataUriPrefix) + encode_base64(png); }

// Also refuses sizes beyond our limit, so the product below cannot wrap around.
bool holds_all_pixels(const ClipboardImage& image) {
    // Because && short-circuits, the product is computed only after the size check has passed. A
    // longer buffer also passes: 100 × 50 needs at least 20,000 bytes.
    return image_size_allowed(image.width, image.height) &&
           image.rgba.size() >= std::uint64_t{4} * image.width * image.height;
}

// The clipboard's pixels as an image, without copying them.
Image image_of(ClipboardImage&& read) {
    Image image{read.width, read.height, 4, 8, std::move(read.rgba)};
    // Cuts a clipboard buffer that is longer than the image down to the image's own size. Callers
    // run holds_all_pixels first, so the buffer is never shorter than the image.
    image.samples.resize(image.row_bytes() * image.height);
    return image;
}

std::string lower_ascii(std::string text) {
    // Only A to Z change. The cast to unsigned char lets other bytes, such as those of UTF-8
    // names, pass through untouched, so "JPG" becomes "jpg".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

}  // namespace

Result<ClipboardImage> decode_clipboard_image(std::string_view file) {
    auto image = decode_image_rgba8(file);
    // Passes the codec's error on unchanged and moves the samples into the ClipboardImage.
    if (!image) return fail(image.error());
    Image rgba = std::move(image).value();
    return ClipboardImage{rgba.width, rgba.height, std::move(rgba.samples)};
}

Json to_json(const ClipboardImageRecord& record) {
    Json json = Json::object();
    json["width"] = record.width;
    json["height"] = record.height;
    json["size_bytes"] = record.size_bytes;
    json["size_str"] = record.size_str;
    json["preview_base64"] = record.preview_base64;
    return json;
}

std::string clipboard_image_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
    // 20,000 bytes gives 19.53 and prints "19.5 KB". 8,294,400 bytes (1920 × 1080 × 4) gives "7.91
    // MB", and exactly 1,048,576 bytes gives "1.00 MB".
    if (bytes < kMiB) return format_fixed(static_cast<double>(bytes) / 1024.0, 1, " KB");
    return format_fixed(static_cast<double>(bytes) / static_cast<double>(kMiB), 2, " MB");
}

std::string file_time_stamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = "";
    // The stamp is 15 characters plus the terminator, well inside the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

SaveFormat save_format_for(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // A name with no dot, or only a leading one such as ".jpg", has no extension and gets PNG.
    if (dot == std::string::npos || dot == 0) return SaveFormat::Png;
    const std::string extension = lower_ascii(name.substr(dot + 1));
    if (extension == "jpg" || extension == "jpeg") return SaveFormat::Jpeg;
    if (extension == "webp") return SaveFormat::Webp;
    return SaveFormat::Png;
}

// Empty functions are swapped for the defaults, so m_pause and m_now can always be called.
ImageService::ImageService(std::shared_ptr<Clipboard> clipboard, SaveDialog* save_dialog, Pause pause, Clock now)
    : m_clipboard(std::move(clipboard)),
      m_save_dialog(save_dialog),
      m_pause(pause ? std::move(pause)
                    : Pause([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); })),
      m_now(now ? std::move(now) : Clock([] { return std::time(nullptr); })) {}

std::optional<ClipboardImageRecord> ImageService::get_clipboard_image() {
    if (!m_clipboard) return std::nullopt;
    // The count is taken before the read: a change during the read makes the next call read again.
    const auto change_count = m_clipboard->change_count();
    // A clipboard that reports no change count is read on every call and never cached. A cached
    // empty answer is also reused until the count moves.
    if (change_count && m_cache && m_cache->change_count == *change_count) return m_cache->record;
    auto record = read_record();
    // Failed reads are cached as well, so a clipboard without an image is not read again four
    // times on each call.
    if (change_count) m_cache = Cached{*change_count, record};
    return record;
}

std::optional<ClipboardImageRecord> ImageService::read_record() {
    // Any failed attempt pauses, whether the read failed, the buffer fell short or the PNG could
    // not be encoded, including after the last attempt. Four failures therefore cost 100 ms of
    // pausing.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        auto read = m_clipboard->read_image();
        if (read && holds_all_pixels(read.value())) {
            // Taken before the read is moved into image_of. It is the buffer's length, which may
            // exceed 4 × width × height.
            const std::uint64_t size_bytes = read->rgba.size();
            const std::uint32_t width = read->width;
            const std::uint32_t height = read->height;
            // A 1920 × 1080 image gives s = min(320/1920, 320/1080) = 1/6, so the preview is 320 ×
            // 180.
            const auto [preview_width, preview_height] = fitted_size(width, height);
            const auto png =
                encode_png(scale_by_area_average(image_of(std::move(read).value()), preview_width, preview_height),
                           PngCompression::Fast);
            if (png)
                return ClipboardImageRecord{width, height, size_bytes, clipboard_image_size_text(size_bytes),
                                            png_data_uri(png.value())};
        }
        m_pause(kRetryPause);
    }
    return std::nullopt;
}

std::optional<ClipboardImage> ImageService::read_clipboard_image() {
    if (!m_clipboard) return std::nullopt;
    // Unlike read_record, this does not check the pixel buffer. load_image checks it afterwards,
    // and a failure there is not retried.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        auto read = m_clipboard->read_image();
        if (read) return std::move(read).value();
        m_pause(kRetryPause);
    }
    return std::nullopt;
}

Result<Image> ImageService::load_image(const std::optional<std::string>& base64_data) {
    if (base64_data) {
        std::string_view text = *base64_data;
        // Everything up to and including the first "base64," is dropped, so a full data URI and
        // bare Base64 both decode.
        if (const auto marker = text.find("base64,"); marker != std::string_view::npos)
            text.remove_prefix(marker + std::string_view("base64,").size());
        auto bytes = decode_base64(trim_white_space(text));
        // The prefixes tell a Base64 fault apart from a decoding fault.
        if (!bytes) return fail("Invalid base64 string: " + bytes.error());
        auto image = decode_image(bytes.value());
        if (!image) return fail("Failed to decode image from memory: " + image.error());
        return image;
    }
    auto read = read_clipboard_image();
    if (!read) return fail(kNoClipboardImage);
    // A short or oversized buffer gets its own error, distinct from having no image at all.
    if (!holds_all_pixels(*read)) return fail(kBadClipboardBuffer);
    return image_of(std::move(*read));
}

Result<std::string> ImageService::save_clipboard_image(const std::optional<std::string>& base64_data) {
    auto image = load_image(base64_data);
    if (!image) return fail(image.error());
    // The image is loaded before the dialog is checked, so a bad input fails before anyone is
    // asked for a path.
    if (!m_save_dialog) return fail(kNoSaveDialog);
    const std::vector<SaveFilter> filters{
        {"PNG Image (*.png)", {"png"}},
        {"JPEG Image (*.jpg, *.jpeg)", {"jpg", "jpeg"}},
        {"WebP Image (*.webp)", {"webp"}},
    };
    // The default name is "image_" plus the 15-character stamp taken from m_now, with a .png
    // extension.
    const auto path = m_save_dialog->ask_save_path(filters, "image_" + file_time_stamp(m_now()) + ".png");
    if (!path) return fail(kFileSaveCancelled);

    // Encoded whole before the file is touched, then swapped in by a rename: a failed encoding or
    // a full disk leaves whatever file was there before, never a half-written one.
    Result<std::string> encoded = fail("");
    switch (save_format_for(*path)) {
        case SaveFormat::Png: encoded = encode_png(image.value()); break;
        case SaveFormat::Jpeg: encoded = encode_jpeg(image.value(), kJpegQuality); break;
        // WebP is written lossless, while JPEG uses the quality shared with the PDF export.
        case SaveFormat::Webp: encoded = encode_webp_lossless(image.value()); break;
    }
    if (!encoded) return fail("Failed to save image: " + encoded.error());
    if (auto written = replace_file(*path, encoded.value(), FileAccess::Shared); !written)
        return fail("Failed to save image: " + written.error());
    return path->string();
}

Result<std::string> ImageService::save_clipboard_image_as_pdf(const std::optional<std::string>& base64_data) {
    auto image = load_image(base64_data);
    if (!image) return fail(image.error());
    // Here the JPEG is encoded before the dialog is checked, so an encoding failure is reported
    // without asking for a path.
    const auto jpeg = encode_jpeg(image.value(), kJpegQuality);
    if (!jpeg) return fail("JPEG encoding error: " + jpeg.error());
    if (!m_save_dialog) return fail(kNoSaveDialog);
    const auto path = m_save_dialog->ask_save_path({{"PDF Document (*.pdf)", {"pdf"}}},
                                                   "document_" + file_time_stamp(m_now()) + ".pdf");
    if (!path) return fail(kPdfSaveCancelled);

    // The JPEG holds one component for a grey image and three otherwise; the PDF declares the same.
    const int components = image->is_grey() ? 1 : 3;
    const std::string pdf = build_image_pdf(jpeg.value(), image->width, image->height, components);
    // The write error is returned without a prefix, unlike in save_clipboard_image.
    if (auto written = replace_file(*path, pdf, FileAccess::Shared); !written) return fail(written.error());
    return path->string();
}

Status ImageService::copy_clipboard_image_as_base64(const std::optional<std::string>& base64_data) {
    auto image = load_image(base64_data);
    if (!image) return fail(image.error());
    const auto png = encode_png(image.value());
    if (!png) return fail("PNG encoding error: " + png.error());
    // Checked only after the PNG is built, so image errors take precedence over a missing
    // clipboard.
    if (!m_clipboard) return fail(std::string("Failed to copy base64 text: ") + kClipboardUnsupported);
    // Straight to the clipboard, past the last-seen text: the monitor is meant to record this.
    if (auto written = m_clipboard->write_text(png_data_uri(png.value())); !written)
        return fail("Failed to copy base64 text: " + written.error());
    // The monitor picks up the new text later.
    return ok_status();
}

}  // namespace zoralt
