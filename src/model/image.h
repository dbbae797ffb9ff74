// A decoded image: its size, its sample layout and its samples, rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zoralt {

/// The largest image we decode or make: 2^26 pixels (an 8192 × 8192 image, or two 8K screens
/// side by side). Sizes are checked against it before any pixel memory is taken, so a file that
/// declares a huge image costs nothing.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 4;                   // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bit_depth = 8;                  // 8 or 16; 16-bit samples are stored big-endian, as PNG stores them
    std::vector<std::uint8_t> samples;  // width × channels × bytes per sample per row, no padding

    bool has_alpha() const { return channels == 2 || channels == 4; }
    bool is_grey() const { return channels <= 2; }
    std::size_t bytes_per_pixel() const { return static_cast<std::size_t>(channels) * (bit_depth / 8); }
    std::size_t row_bytes() const { return width * bytes_per_pixel(); }
};

/// Whether width × height is a size we accept (both sides at least 1, at most kMaxImagePixels).
bool image_size_allowed(std::uint64_t width, std::uint64_t height);

/// The image as 8-bit RGBA: grey spread to the three colours, missing alpha opaque, 16-bit
/// samples rounded to 8 bits.
Image to_rgba8(Image image);

/// The image with 8-bit samples and no alpha, grey kept grey (one channel) and colour RGB.
/// Alpha is dropped, not composited over a background, so a transparent pixel keeps the colour
/// stored under it.
Image to_opaque8(const Image& image);

}  // namespace zoralt
