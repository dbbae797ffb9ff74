// A one-page PDF holding one JPEG image stretched over the whole page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoralt {

/// The page side in points for an image side in pixels, taken at 96 pixels per inch and at
/// least 100 points, computed in single precision.
float pdf_page_side(std::uint32_t pixels);

/// The whole PDF file: catalogue, page tree, page, content stream and the image as a DCTDecode
/// XObject holding `jpeg` byte for byte, then the cross-reference table and the trailer; lines
/// end in LF. `components` is the JPEG's colour components: 1 declares /DeviceGray, 3
/// /DeviceRGB, so the declared colour space always matches the data.
std::string build_image_pdf(std::string_view jpeg, std::uint32_t width, std::uint32_t height, int components);

}  // namespace zoralt
