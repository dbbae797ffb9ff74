// The one-page PDF: its exact layout, and what independent readers (qpdf, poppler) make of it.
#include <gtest/gtest.h>

#include <charconv>
#include <regex>

#include "platform/fake/fake_save_dialog.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "services/pdf_writer.h"
#include "support/base64.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/test_images.h"

#ifndef _WIN32
#include "support/child_process.h"
#endif

namespace zoralt {
namespace {

using testing::gradient_image;
using testing::pixel_at;
using testing::Rgba;
using testing::rgba_image;
using testing::TempDir;

// from_chars stops at the first non-digit; if no digit is found, value stays 0, and the checks
// that use it then fail.
std::size_t number_at(std::string_view text, std::size_t at) {
    std::size_t value = 0;
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

// Follows the trailer's startxref to the table and every table entry to its object, as a reader
// does; reports every entry that does not land on the first byte of "<n> 0 obj".
void expect_cross_references_land(const std::string& pdf) {
    // rfind takes the last "startxref", the way a reader searches from the end of the file; the
    // +10 skips "startxref\n".
    const auto startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = number_at(pdf, startxref + 10);
    // The 9-byte header declares one subsection of six entries starting at object 0, which matches
    // the five objects built_image_pdf writes.
    ASSERT_EQ(pdf.compare(xref, 9, "xref\n0 6\n"), 0) << "startxref " << xref << " misses the table";
    const std::regex entry("\\d{10} \\d{5} [fn] \n");
    const std::size_t table = xref + 9;
    // Every entry is exactly 20 bytes, trailing " \n" included, and entry 0 is the head of the
    // free list with generation 65535.
    ASSERT_EQ(pdf.compare(table, 20, "0000000000 65535 f \n"), 0);
    for (int object = 1; object <= 5; ++object) {
        const std::string line = pdf.substr(table + 20 * object, 20);
        EXPECT_TRUE(std::regex_match(line, entry)) << "entry " << object << ": '" << line << "'";
        // The first ten digits are the byte offset. The object must begin there and must follow a
        // newline, so an offset that is off by one fails.
        const std::size_t offset = number_at(line, 0);
        const std::string opening = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, opening.size(), opening), 0) << "object " << object << " is not at " << offset;
        EXPECT_TRUE(offset == 0 || pdf[offset - 1] == '\n');
    }
    // Header plus six 20-byte entries means "trailer" starts 120 bytes into the entries.
    EXPECT_EQ(pdf.compare(table + 120, 7, "trailer"), 0);
}

TEST(PdfLayout, IsExactlyTheseLinesAroundTheUnchangedJpeg) {
    const std::string jpeg = encode_jpeg(gradient_image(8, 8)).value();
    // With 3 components the image is declared /DeviceRGB. The 8-pixel sides are 6 points at 96 per
    // inch, raised to the 100-point minimum.
    const std::string pdf = build_image_pdf(jpeg, 8, 8, 3);
    const std::string content = "q\n100.00 0 0 100.00 0 0 cm\n/Im0 Do\nQ\n";
    const std::string head =
        "%PDF-1.4\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100.00 100.00] /Contents 4 0 R /Resources << "
        "/XObject << /Im0 5 0 R >> >> >>\nendobj\n"
        "4 0 obj\n<< /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content +
        "endstream\nendobj\n"
        "5 0 obj\n<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /DCTDecode /Length " +
        std::to_string(jpeg.size()) + " >>\nstream\n";
    // startxref is the only number here that depends on the JPEG. It points just past the 18 bytes
    // that close object 5, where "xref" starts.
    const std::size_t xref = head.size() + jpeg.size() + std::string("\nendstream\nendobj\n").size();
    // The offsets are constants because every object before the image stream has a fixed size.
    // Object 1 starts at 9, right after the 9-byte "%PDF-1.4\n", and its 49 bytes put object 2 at
    // 58.
    const std::string tail =
        "\nendstream\nendobj\n"
        "xref\n0 6\n0000000000 65535 f \n"
        "0000000009 00000 n \n0000000058 00000 n \n0000000115 00000 n \n0000000251 00000 n \n"
        "0000000337 00000 n \n"
        "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n";
    // 2 + 25 + 8 + 2 bytes. Object 5's offset, 337, holds only while this stream and its Length
    // stay this size.
    EXPECT_EQ(content.size(), 37u);
    ASSERT_EQ(pdf.size(), head.size() + jpeg.size() + tail.size());
    EXPECT_EQ(pdf.substr(0, head.size()), head);
    EXPECT_TRUE(pdf.compare(head.size(), jpeg.size(), jpeg) == 0) << "the JPEG is not embedded byte for byte";
    EXPECT_EQ(pdf.substr(head.size() + jpeg.size()), tail);
    expect_cross_references_land(pdf);
}

// points = pixels × 72 / 96 = pixels × 0.75, raised to at least 100 and printed with two decimals.
// For example, 133 gives 99.75, which becomes 100.00; 134 gives 100.50; 65535 gives 49151.25. The
// 1-pixel height always gives 100.00.
TEST(PdfLayout, PageSidesAre96PixelsPerInchAndAtLeast100Points) {
    const std::pair<std::uint32_t, const char*> sides[] = {
        {1920, "1440.00"}, {1080, "810.00"}, {1000, "750.00"}, {50, "100.00"},
        {133, "100.00"},   {134, "100.50"},  {1, "100.00"},    {65535, "49151.25"},
    };
    for (const auto& [pixels, points] : sides) {
        const std::string pdf = build_image_pdf("\xFF\xD8\xFF\xD9", pixels, 1, 3);
        EXPECT_NE(pdf.find(std::string("/MediaBox [0 0 ") + points + " 100.00]"), std::string::npos) << pixels;
        EXPECT_NE(pdf.find(std::string("q\n") + points + " 0 0 100.00 0 0 cm\n"), std::string::npos) << pixels;
    }
}

// ---- Through the command, checked by other programs -------------------------------------------
// qpdf and poppler are Linux programs: the Windows build checks the layout above.
#ifndef _WIN32
using testing::program_installed;
using testing::run_program;

// Runs the real export command, then asks qpdf and poppler about the result. SetUp skips every
// test when any of the three tools is missing.
class PdfExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"qpdf", "pdfinfo", "pdftoppm"})
            if (!program_installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    }

    // Saves `image` as a PDF through the command, as the page would send it.
    std::string export_pdf(const Image& image, const std::string& name) {
        // The fake dialog's answer is the path the service saves to, so the file can be read back
        // from the temporary folder.
        dialog.answer = dir.path() / name;
        const auto saved =
            service.save_clipboard_image_as_pdf("data:image/png;base64," + encode_base64(encode_png(image).value()));
        EXPECT_TRUE(saved.ok()) << saved.error();
        return read_file(dir.path() / name).value_or("");
    }

    void expect_qpdf_finds_nothing_wrong(const std::string& name) {
        const auto check = run_program({"qpdf", "--check", (dir.path() / name).string()});
        EXPECT_EQ(check.code, 0) << check.out;
        EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
    }

    // The page rendered by poppler at 96 dots per inch.
    Image render(const std::string& name) {
        const auto out = dir.path() / (name + "-page");
        const auto run =
            run_program({"pdftoppm", "-r", "96", "-png", "-singlefile", (dir.path() / name).string(), out.string()});
        EXPECT_EQ(run.code, 0) << run.out;
        auto page = decode_image(read_file(out.string() + ".png").value_or(""));
        EXPECT_TRUE(page.ok()) << page.error();
        // On failure an empty Image is returned, so the caller's size assertions fail instead of
        // reading missing pixels.
        return page.ok() ? std::move(page).value() : Image{};
    }

    TempDir dir;
    FakeSaveDialog dialog;
    // Members are built in declaration order, so the dialog exists before the service that keeps
    // its address.
    ImageService service{nullptr, &dialog};
};

TEST_F(PdfExportTest, ScreenshotSizedImageMakesAValidPageOfTheRightSize) {
    const std::string pdf = export_pdf(gradient_image(1920, 1080), "shot.pdf");
    EXPECT_NE(pdf.find("/MediaBox [0 0 1440.00 810.00]"), std::string::npos);
    expect_cross_references_land(pdf);
    expect_qpdf_finds_nothing_wrong("shot.pdf");
    const auto info = run_program({"pdfinfo", (dir.path() / "shot.pdf").string()});
    // pdfinfo rounds 1440.00 × 810.00 to whole points in its report.
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Page size: +1440 x 810 pts\n"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +1\n"))) << info.out;
}

TEST_F(PdfExportTest, ImageIsStretchedOverTheWholePageAndKeepsColoursUnderTransparency) {
    // 1000 × 50 pixels make a 750 × 100 point page: the image is stretched to the full height.
    // Its left half is transparent over a stored red, which must come out red, not white.
    const Image image = rgba_image(1000, 50, [](std::uint32_t x, std::uint32_t) {
        // The left half has alpha 0 but stores red. Reading red back shows the colour is kept when
        // the image is flattened, not replaced by white.
        return x < 500 ? Rgba{200, 30, 40, 0} : Rgba{20, 60, 220, 255};
    });
    const std::string pdf = export_pdf(image, "wide.pdf");
    // 1000 pixels give 750 points; 50 pixels give 37.5 points, raised to 100. Rendered back at 96
    // dpi, that is 1000 × 133⅓ pixels.
    EXPECT_NE(pdf.find("/MediaBox [0 0 750.00 100.00]"), std::string::npos);
    expect_qpdf_finds_nothing_wrong("wide.pdf");
    const Image page = render("wide.pdf");
    ASSERT_EQ(page.width, 1000u);
    ASSERT_GE(page.height, 133u);  // 133⅓ pixels, rounded up by poppler
    // Rows near the top, middle and bottom show that the 50 stored rows fill the whole page
    // height.
    for (const std::uint32_t y : {1U, 66U, 131U}) {
        const Rgba left = pixel_at(page, 250, y);
        const Rgba right = pixel_at(page, 750, y);
        // A tolerance of 8 allows for JPEG loss.
        EXPECT_NEAR(left[0], 200, 8) << y;
        EXPECT_NEAR(left[1], 30, 8) << y;
        EXPECT_NEAR(left[2], 40, 8) << y;
        EXPECT_NEAR(right[0], 20, 8) << y;
        EXPECT_NEAR(right[2], 220, 8) << y;
    }
}

TEST_F(PdfExportTest, GreyImageDeclaresTheGreyColourSpaceOfItsJpeg) {
    // One channel of 8 bits with every sample 90. The 120 × 80 pixels are 90 × 60 points, so both
    // sides are raised to 100 points, and the rendered page is at least 133 pixels wide.
    Image grey{120, 80, 1, 8, std::vector<std::uint8_t>(120 * 80, 90)};
    const std::string pdf = export_pdf(grey, "grey.pdf");
    EXPECT_NE(pdf.find("/ColorSpace /DeviceGray"), std::string::npos);
    EXPECT_EQ(pdf.find("/DeviceRGB"), std::string::npos);
    expect_qpdf_finds_nothing_wrong("grey.pdf");
    const Image page = render("grey.pdf");
    ASSERT_GT(page.width, 60u);
    const Rgba middle = pixel_at(page, page.width / 2, page.height / 2);
    EXPECT_NEAR(middle[0], 90, 4);
    EXPECT_NEAR(middle[1], 90, 4);
    EXPECT_NEAR(middle[2], 90, 4);
}

#endif

}  // namespace
}  // namespace zoralt
