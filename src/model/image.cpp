/*
 * Converts decoded images between sample layouts. sample8 reads any one sample of an 8- or 16-bit
 * image as 8 bits, and both converters build a new sample buffer from it, pixel by pixel.
 */
#include "model/image.h"

namespace zoralt {
namespace {

// One sample as 8 bits: 16-bit samples are rounded, not cut, so 0xFFFF stays 0xFF and the
// middle of the range stays the middle.
std::uint8_t sample8(const Image& image, std::size_t pixel, int channel) {
    const std::size_t index = pixel * static_cast<std::size_t>(image.channels) + static_cast<std::size_t>(channel);
    if (image.bit_depth == 8) return image.samples[index];
    const unsigned value = static_cast<unsigned>(image.samples[index * 2]) << 8 | image.samples[index * 2 + 1];
    // value × 255 stays below 2^24, so the unsigned sum cannot overflow. For example, 0x8000 gives
    // (32768 · 255 + 32767) / 65535 = 128.
    return static_cast<std::uint8_t>((value * 255U + 32767U) / 65535U);
}

}  // namespace

bool image_size_allowed(std::uint64_t width, std::uint64_t height) {
    // Each side is checked first, so the product is at most 2^52 and cannot overflow.
    return width >= 1 && height >= 1 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
           width * height <= kMaxImagePixels;
}

Image to_rgba8(Image image) {
    // An image already in 8-bit RGBA is returned unchanged.
    if (image.channels == 4 && image.bit_depth == 8) return image;
    Image out{image.width, image.height, 4, 8, {}};
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    out.samples.resize(pixels * 4);
    for (std::size_t p = 0; p < pixels; ++p) {
        std::uint8_t* rgba = &out.samples[p * 4];
        if (image.is_grey()) {
            rgba[0] = rgba[1] = rgba[2] = sample8(image, p, 0);
        } else {
            for (int c = 0; c < 3; ++c) rgba[c] = sample8(image, p, c);
        }
        // Alpha is the last channel: index 1 for grey + alpha, 3 for RGBA.
        rgba[3] = image.has_alpha() ? sample8(image, p, image.channels - 1) : 0xFF;
    }
    return out;
}

Image to_opaque8(const Image& image) {
    const int colours = image.is_grey() ? 1 : 3;
    // Grey + alpha maps to one channel and RGBA to three; the alpha sample, last in each pixel, is
    // never read.
    if (image.channels == colours && image.bit_depth == 8) return image;
    Image out{image.width, image.height, colours, 8, {}};
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    out.samples.resize(pixels * static_cast<std::size_t>(colours));
    for (std::size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < colours; ++c) out.samples[p * static_cast<std::size_t>(colours) + c] = sample8(image, p, c);
    return out;
}

}  // namespace zoralt
