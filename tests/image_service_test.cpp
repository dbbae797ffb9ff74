// The clipboard image record, the image loader and the three exports, on the fake clipboard and
// the fake save dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_save_dialog.h"
#include "services/clipboard_service.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "support/base64.h"
#include "support/files.h"
#include "support/system_texts.h"
#include "support/temp_home.h"
#include "support/test_images.h"

namespace zoralt {
namespace {

using testing::gradient_image;
using testing::pixel_at;
using testing::Rgba;
using testing::rgba_image;
using testing::ScopedEnv;
using testing::TempDir;

// TZ for one test; the C library reads it again on entry and on exit.
class ScopedZone {
    // Declared before m_env so it is destroyed after it. Members are destroyed in reverse order,
    // so on exit ~ScopedEnv restores TZ first and only then tzset rereads it; the other order
    // would leave the C library on the test's zone.
    struct Reread {
        ~Reread() { tzset(); }
    } m_reread;
    ScopedEnv m_env;

public:
    // The constructor body runs after m_env has set TZ, so this tzset sees the new zone.
    explicit ScopedZone(const char* zone) : m_env("TZ", zone) { tzset(); }
};

// An RGBA image as the clipboard hands it out.
ClipboardImage on_clipboard(const Image& rgba) { return {rgba.width, rgba.height, rgba.samples}; }

// Wires one ImageService to a fake clipboard, a fake save dialog, a recorder for pauses and a
// fixed clock, so retries take no real time and default file names are predictable.
class ImageServiceTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    FakeSaveDialog dialog;
    std::vector<std::chrono::milliseconds> pauses;
    std::time_t now = 1706745599;  // 2024-01-31 23:59:59 UTC
    // The pause callback only records each requested delay instead of sleeping, which lets tests
    // count retries through their pauses. The clock callback returns now, which a test may change.
    ImageService service{clipboard, &dialog, [this](std::chrono::milliseconds pause) { pauses.push_back(pause); },
                         [this] { return now; }};

    // Builds "data:<type>;base64,<payload>". The type is written as given and need not match the
    // bytes.
    static std::string data_uri(const std::string& bytes, const char* type = "image/png") {
        return std::string("data:") + type + ";base64," + encode_base64(bytes);
    }
    // Accepts only PNG data URIs: it checks the prefix, decodes the Base64 after the first comma,
    // and sniffs PNG before decoding. On a failed decode it returns an empty Image, so the
    // caller's size checks fail instead of crashing.
    static Image decode_data_uri(const std::string& uri) {
        EXPECT_TRUE(uri.starts_with("data:image/png;base64,")) << uri.substr(0, 40);
        const auto bytes = decode_base64(uri.substr(uri.find(',') + 1));
        EXPECT_TRUE(bytes.ok());
        EXPECT_EQ(sniff_image_format(bytes.value()), ImageFormat::Png);
        auto image = decode_image(bytes.value());
        EXPECT_TRUE(image.ok()) << image.error();
        return image.ok() ? std::move(image).value() : Image{};
    }
};

TEST_F(ImageServiceTest, RecordCarriesTheImagesSizeAndAFittedPngPreview) {
    struct Case {
        std::uint32_t width, height;
        std::uint64_t size_bytes;
        const char* size_str;
        std::uint32_t preview_width, preview_height;
    };
    const Case cases[] = {
        {1920, 1080, 8294400, "7.91 MB", 320, 180},
        {100, 50, 20000, "19.5 KB", 320, 160},
        {512, 512, 1048576, "1.00 MB", 320, 320},
        {1, 1, 4, "0.0 KB", 320, 320},
    };
    for (const auto& c : cases) {
        clipboard->copy_image(on_clipboard(gradient_image(c.width, c.height)));
        const auto record = service.get_clipboard_image();
        ASSERT_TRUE(record.has_value()) << c.width;
        EXPECT_EQ(record->width, c.width);
        EXPECT_EQ(record->height, c.height);
        EXPECT_EQ(record->size_bytes, c.size_bytes);
        EXPECT_EQ(record->size_str, c.size_str);
        const Image preview = decode_data_uri(record->preview_base64);
        EXPECT_EQ(preview.width, c.preview_width) << c.width << " × " << c.height;
        EXPECT_EQ(preview.height, c.preview_height) << c.width << " × " << c.height;
    }
    // A read that succeeds at once is followed by no pause.
    EXPECT_TRUE(pauses.empty());

    // Uses the record of the last, 1 × 1 case. The JSON keys come in this fixed order and the
    // preview is embedded as a full data URI.
    const auto json = to_compact_json(to_json(*service.get_clipboard_image()));
    EXPECT_TRUE(json.starts_with(
        R"({"width":1,"height":1,"size_bytes":4,"size_str":"0.0 KB","preview_base64":"data:image/png;base64,)"))
        << json.substr(0, 120);
}

// The inputs are a read error, a buffer shorter than width × height × 4, a zero-sized image, and a
// size whose byte count overflows. Each makes the service try four times and pause 25 ms after
// every attempt, the last included.
TEST_F(ImageServiceTest, UnreadableClipboardGivesNullAfterFourAttemptsEachFollowedByAPause) {
    const Result<ClipboardImage> failures[] = {
        fail(kClipboardEmpty), ClipboardImage{10, 10, std::vector<std::uint8_t>(399)},  // one byte short of its pixels
        ClipboardImage{0, 0, {}}, ClipboardImage{1U << 31, 1U << 31, {}},  // 4 × w × h wraps to 0 in 64 bits
    };
    for (const auto& failure : failures) {
        clipboard->images = {failure};
        clipboard->image_reads = 0;
        pauses.clear();
        // Marks the clipboard as changed, so a result remembered from the previous case is not
        // reused.
        clipboard->changed();
        EXPECT_EQ(service.get_clipboard_image(), std::nullopt);
        EXPECT_EQ(clipboard->image_reads, 4);
        EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(25)));
    }

    // A failing first attempt is retried; the second one's image is the answer.
    clipboard->images = {fail(kClipboardOccupied), ClipboardImage{2, 1, std::vector<std::uint8_t>(8, 255)}};
    clipboard->image_reads = 0;
    pauses.clear();
    clipboard->changed();
    // The 2 × 1 buffer holds exactly 2 × 1 × 4 = 8 bytes, so the second read succeeds. One pause
    // separates the two reads and none follows the success.
    const auto record = service.get_clipboard_image();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->width, 2u);
    EXPECT_EQ(clipboard->image_reads, 2);
    EXPECT_EQ(pauses.size(), 1u);
}

// The first call reads once; an identical second call must return an equal record without reading.
TEST_F(ImageServiceTest, UnchangedClipboardIsNotReadAgain) {
    clipboard->copy_image(on_clipboard(gradient_image(1920, 1080)));
    const auto first = service.get_clipboard_image();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(service.get_clipboard_image(), first);
    EXPECT_EQ(clipboard->image_reads, 1);

    // No image is remembered too, until the clipboard changes.
    clipboard->images = {fail(kClipboardEmpty)};
    clipboard->changed();
    EXPECT_EQ(service.get_clipboard_image(), std::nullopt);
    EXPECT_EQ(service.get_clipboard_image(), std::nullopt);
    // One read for the first image plus four failed attempts; the second nullopt comes from the
    // remembered result.
    EXPECT_EQ(clipboard->image_reads, 1 + 4);
    // A new copy counts as a change, so this call reads again and gets the 100 × 50 image.
    clipboard->copy_image(on_clipboard(gradient_image(100, 50)));
    EXPECT_EQ(service.get_clipboard_image()->width, 100u);

    // A clipboard that cannot tell whether it changed is read every time.
    clipboard->changes.reset();
    const int before = clipboard->image_reads;
    (void)service.get_clipboard_image();
    (void)service.get_clipboard_image();
    EXPECT_EQ(clipboard->image_reads, before + 2);
}

// The format comes from the bytes, not from the URI's type, so a URI naming JPEG but holding PNG
// still loads, and white space around plain Base64 is ignored. Errors come from several layers:
// empty data, the Base64 decoder (the '!' at offset 5 of "iVBOR!=="), format sniffing, and the PNG
// decoder on data cut to 40 bytes.
TEST_F(ImageServiceTest, LoaderTakesDataUrisAndPlainBase64AndSaysWhatIsWrong) {
    const std::string png = encode_png(gradient_image(6, 4)).value();
    struct Case {
        const char* name;
        std::string data;
        std::string error;  // empty: loads a 6 × 4 image
    };
    const Case cases[] = {
        {"data URI", data_uri(png), ""},
        {"URI naming JPEG holding PNG", data_uri(png, "image/jpeg"), ""},
        {"plain Base64 with white space around", " \n\t" + encode_base64(png) + "\r\n ", ""},
        {"empty", "", "Failed to decode image from memory: the image data is empty"},
        {"prefix only", "data:image/png;base64,", "Failed to decode image from memory: the image data is empty"},
        {"not Base64", "data:image/png;base64,iVBOR!==", "Invalid base64 string: invalid symbol '!' at offset 5"},
        {"Base64 of text", encode_base64("hello world!"),
         "Failed to decode image from memory: the image format could not be determined (PNG, JPEG, WebP and BMP can be "
         "read)"},
        {"cut PNG", data_uri(png.substr(0, 40)), "Failed to decode image from memory: the PNG data ends early"},
    };
    for (const auto& c : cases) {
        const auto image = service.load_image(c.data);
        if (c.error.empty()) {
            ASSERT_TRUE(image.ok()) << c.name << ": " << image.error();
            EXPECT_EQ(image->width, 6u) << c.name;
            EXPECT_EQ(image->height, 4u) << c.name;
        } else {
            ASSERT_FALSE(image.ok()) << c.name;
            EXPECT_EQ(image.error(), c.error) << c.name;
        }
    }
    EXPECT_EQ(clipboard->image_reads, 0) << "given data, the clipboard is not consulted";
}

// With nullopt the loader falls back to the clipboard image with the same four tries. An empty
// clipboard and a buffer too short for its size give different messages, and a good image comes
// back pixel for pixel.
TEST_F(ImageServiceTest, LoaderWithoutDataReadsTheClipboard) {
    // The fresh fake clipboard holds no image, so all four attempts fail, each followed by a
    // pause.
    EXPECT_EQ(service.load_image(std::nullopt).error(), "No image found on system clipboard");
    EXPECT_EQ(clipboard->image_reads, 4);
    EXPECT_EQ(pauses.size(), 4u);

    clipboard->images = {ClipboardImage{10, 10, std::vector<std::uint8_t>(399)}};
    EXPECT_EQ(service.load_image(std::nullopt).error(), "Failed to process image buffer");

    clipboard->copy_image(on_clipboard(gradient_image(30, 20)));
    const auto image = service.load_image(std::nullopt);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->samples, gradient_image(30, 20).samples);
}

// The extension picks the format regardless of case. An unknown extension (.gif), no extension, or
// a name that is only ".jpg" gives PNG, and only the last extension counts, so "a.b.webp" is WebP.
TEST_F(ImageServiceTest, SaveAsksWithTheFiltersAndWritesTheFormatTheNameAsksFor) {
    // Under UTC the default name shows the fixed clock's UTC time unchanged.
    ScopedZone zone("UTC");
    const std::string image = data_uri(encode_png(gradient_image(12, 8)).value());
    struct Case {
        const char* name;
        std::optional<ImageFormat> format;
    };
    const Case cases[] = {
        {"shot.png", ImageFormat::Png},   {"shot.JPG", ImageFormat::Jpeg}, {"shot.jpeg", ImageFormat::Jpeg},
        {"shot.WebP", ImageFormat::Webp}, {"shot.gif", ImageFormat::Png},  {"shot", ImageFormat::Png},
        {".jpg", ImageFormat::Png},       {"a.b.webp", ImageFormat::Webp},
    };
    for (const auto& c : cases) {
        dialog.answer = dir.path() / c.name;
        const auto saved = service.save_clipboard_image(image);
        ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error();
        EXPECT_EQ(saved.value(), (dir.path() / c.name).string());
        const auto bytes = read_file(dir.path() / c.name);
        ASSERT_TRUE(bytes.has_value()) << c.name;
        EXPECT_EQ(sniff_image_format(*bytes), c.format) << c.name;
        const auto decoded = decode_image(*bytes);
        ASSERT_TRUE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded->width, 12u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), std::ssize(cases))
        << "exactly the chosen names, nothing appended, nothing left over";

    ASSERT_FALSE(dialog.shown.empty());
    // The default name is image_ followed by the local date and time as YYYYMMDD_HHMMSS, taken
    // from the fixture's clock.
    EXPECT_EQ(dialog.shown.front().default_name, "image_20240131_235959.png");
    const auto& filters = dialog.shown.front().filters;
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].name, "PNG Image (*.png)");
    EXPECT_EQ(filters[0].extensions, std::vector<std::string>{"png"});
    EXPECT_EQ(filters[1].name, "JPEG Image (*.jpg, *.jpeg)");
    EXPECT_EQ(filters[1].extensions, (std::vector<std::string>{"jpg", "jpeg"}));
    EXPECT_EQ(filters[2].name, "WebP Image (*.webp)");
    EXPECT_EQ(filters[2].extensions, std::vector<std::string>{"webp"});

#ifndef _WIN32
    // Saved files are for use elsewhere: readable as the umask allows, not owner-only.
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "shot.png").c_str(), &info), 0);
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A file created with mode 0666 keeps 0666 minus the umask bits, for example 0644 under umask
    // 022.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
#endif
}

// The POSIX zone "IST-5:30" is UTC+5:30, because the sign is inverted. The fixture's 23:59:59 UTC
// therefore becomes 05:29:59 on the next day, which moves the date to 20240201. Both saves show
// their dialog before learning of the cancel.
TEST_F(ImageServiceTest, DefaultNamesUseTheLocalTime) {
    ScopedZone zone("IST-5:30");
    // With no answer the fake dialog reports a cancel.
    dialog.answer.reset();
    const std::string image = data_uri(encode_png(gradient_image(2, 2)).value());
    EXPECT_EQ(service.save_clipboard_image(image).error(), "User cancelled file save");
    EXPECT_EQ(service.save_clipboard_image_as_pdf(image).error(), "User cancelled PDF save");
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[0].default_name, "image_20240201_052959.png");
    EXPECT_EQ(dialog.shown[1].default_name, "document_20240201_052959.pdf");
    ASSERT_EQ(dialog.shown[1].filters.size(), 1u);
    EXPECT_EQ(dialog.shown[1].filters[0].name, "PDF Document (*.pdf)");
    EXPECT_EQ(dialog.shown[1].filters[0].extensions, std::vector<std::string>{"pdf"});
}

TEST_F(ImageServiceTest, FailedSavesSayWhyAndLeaveAnExistingFileAlone) {
    const std::string image = data_uri(encode_png(gradient_image(4, 4)).value());

    // Errors of the loader come before the dialog, and then no dialog opens.
    EXPECT_EQ(service.save_clipboard_image("%%%").error(),
              "Invalid base64 string: invalid length 3: not a multiple of four");
    // The PDF export also loads from the empty fake clipboard and fails there.
    EXPECT_EQ(service.save_clipboard_image_as_pdf(std::nullopt).error(), "No image found on system clipboard");
    // Both errors above came before any dialog.
    EXPECT_TRUE(dialog.shown.empty());

    dialog.answer = dir.path() / "missing-folder" / "x.png";
    // For image saves the file error is prefixed with "Failed to save image: ", while the PDF
    // export returns it bare.
    EXPECT_EQ(service.save_clipboard_image(image).error(), "Failed to save image: " + testing::missing_folder_text());
    dialog.answer = dir.path() / "missing-folder" / "x.pdf";
    EXPECT_EQ(service.save_clipboard_image_as_pdf(image).error(), testing::missing_folder_text());

    // An image WebP cannot hold fails before the chosen file is touched.
    testing::write_text_file(dir.path() / "keep.webp", "the user's old file");
    dialog.answer = dir.path() / "keep.webp";
    // 17000 pixels exceeds WebP's limit of 16383 per side, so encoding fails. The old file's
    // unchanged text shows the file was not opened for writing before encoding.
    const Image wide = rgba_image(17000, 1, [](auto, auto) { return Rgba{1, 2, 3, 255}; });
    const auto saved = service.save_clipboard_image(data_uri(encode_png(wide).value()));
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().starts_with("Failed to save image: the image is too large for WebP")) << saved.error();
    EXPECT_EQ(read_file(dir.path() / "keep.webp"), "the user's old file");
}

// With a null dialog both save commands return kNoSaveDialog, but the image is loaded first, so
// bad data still reports its own error.
TEST_F(ImageServiceTest, WithoutADesktopTheSaveCommandsSaySoInsteadOfPretending) {
    ImageService no_dialog(
        clipboard, nullptr, [](auto) {}, [] { return std::time_t{0}; });
    const std::string image = data_uri(encode_png(gradient_image(4, 4)).value());
    EXPECT_EQ(no_dialog.save_clipboard_image(image).error(), kNoSaveDialog);
    EXPECT_EQ(no_dialog.save_clipboard_image_as_pdf(image).error(), kNoSaveDialog);
    // Bad data is still reported as such.
    EXPECT_EQ(no_dialog.save_clipboard_image("").error(),
              "Failed to decode image from memory: the image data is empty");
}

TEST_F(ImageServiceTest, CopiedDataUriIsRecordedByTheMonitorLikeAnyCopy) {
    // The history service shares the fake clipboard and keeps its data under dir/data;
    // monitor_state gives the state that run_monitor_cycle advances.
    ClipboardService history(dir.path() / "data", clipboard);
    auto monitor = history.monitor_state();

    const Image image = gradient_image(9, 5);
    clipboard->copy_image(on_clipboard(image));
    // nullopt copies the clipboard's own image, written back as PNG data URI text.
    ASSERT_TRUE(service.copy_clipboard_image_as_base64(std::nullopt).ok());
    ASSERT_EQ(clipboard->written.size(), 1u);
    const Image copied = decode_data_uri(clipboard->written.back());
    EXPECT_EQ(copied.samples, image.samples);

    // Not marked as seen: the monitor's next cycle records it as a new entry.
    EXPECT_TRUE(run_monitor_cycle(monitor));
    // The newest history entry is the copied data URI text itself.
    EXPECT_EQ(history.history().newest_content(), clipboard->written.back());

    // With given data the clipboard's image is not read; the copy is the given image as PNG.
    const std::string jpeg = encode_jpeg(gradient_image(7, 3)).value();
    const int reads = clipboard->image_reads;
    ASSERT_TRUE(service.copy_clipboard_image_as_base64(data_uri(jpeg, "image/jpeg")).ok());
    EXPECT_EQ(clipboard->image_reads, reads);
    // JPEG goes in and PNG comes out, since decode_data_uri insists on a PNG URI. The width 7
    // shows the copy is the given image, not the clipboard's 9 × 5.
    EXPECT_EQ(decode_data_uri(clipboard->written.back()).width, 7u);

    // Without a clipboard the copy fails with the clipboard layer's text.
    ImageService no_clipboard(nullptr, &dialog);
    EXPECT_EQ(no_clipboard.copy_clipboard_image_as_base64(data_uri(jpeg)).error(),
              std::string("Failed to copy base64 text: ") + kClipboardUnsupported);
}

}  // namespace
}  // namespace zoralt
