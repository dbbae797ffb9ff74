/*
 * Builds a single-page PDF as one string. Five objects are appended in a fixed order, and each
 * one's byte offset is recorded for a cross-reference table and trailer that point back at them.
 * Object numbers come from call order, so the "2 0 R" to "5 0 R" references rely on the five
 * object() calls keeping this sequence.
 */
#include "services/pdf_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "support/number_text.h"

namespace zoralt {
namespace {

// Page sizes with exactly two decimals, whatever the process locale says.
std::string points(float value) { return format_fixed(static_cast<double>(value), 2, ""); }

std::string xref_entry(std::size_t offset) {
    std::array<char, 32> line{};
    // Each entry is exactly 20 bytes; offset 9 gives "0000000009 00000 n " plus LF.
    std::snprintf(line.data(), line.size(), "%010zu 00000 n \n", offset);
    return line.data();
}

}  // namespace

// 1920 px gives 1440 points, while 120 px gives 90 points and is raised to 100.
float pdf_page_side(std::uint32_t pixels) { return std::max(static_cast<float>(pixels) * 72.0F / 96.0F, 100.0F); }

std::string build_image_pdf(std::string_view jpeg, std::uint32_t width, std::uint32_t height, int components) {
    const std::string page_width = points(pdf_page_side(width));
    const std::string page_height = points(pdf_page_side(height));
    // The cm matrix stretches the image's unit square to the full page size.
    const std::string content = "q\n" + page_width + " 0 0 " + page_height + " 0 0 cm\n/Im0 Do\nQ\n";
    const char* colour_space = components == 1 ? "/DeviceGray" : "/DeviceRGB";

    std::string pdf;
    pdf.reserve(jpeg.size() + 1024);
    std::vector<std::size_t> offsets;
    const auto object = [&](std::string_view body) {
        offsets.push_back(pdf.size());
        // The number is the count after the push, so object numbers start at 1.
        pdf += std::to_string(offsets.size()) + " 0 obj\n";
        pdf += body;
        pdf += "endobj\n";
    };

    // This header is 9 bytes long, so the catalogue's offset is 9.
    pdf += "%PDF-1.4\n";
    object("<< /Type /Catalog /Pages 2 0 R >>\n");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + page_width + " " + page_height +
           "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>\n");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\n");
    std::string image = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                        std::to_string(height) + " /ColorSpace " + colour_space +
                        " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) +
                        " >>\nstream\n";
    image += jpeg;
    image += "\nendstream\n";
    object(image);

    const std::size_t xref = pdf.size();
    // "0 6" covers object 0, the free-list head, plus the five objects written above.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) pdf += xref_entry(offset);
    // startxref holds the byte offset at which the "xref" keyword begins.
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace zoralt
