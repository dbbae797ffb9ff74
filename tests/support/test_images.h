// Small images for the image tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/image.h"

namespace zoralt::testing {

using Rgba = std::array<std::uint8_t, 4>;

/// An 8-bit RGBA image whose pixel (x, y) is colour(x, y).
inline Image rgba_image(std::uint32_t width, std::uint32_t height,
                        const std::function<Rgba(std::uint32_t, std::uint32_t)>& colour) {
    Image image{width, height, 4, 8, {}};
    image.samples.reserve(std::size_t{4} * width * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (const auto sample : colour(x, y)) image.samples.push_back(sample);
    return image;
}

/// A colourful image with a smooth gradient, as screenshots and photos have.
inline Image gradient_image(std::uint32_t width, std::uint32_t height) {
    return rgba_image(width, height, [=](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x * 255 / std::max(1U, width - 1)),
                    static_cast<std::uint8_t>(y * 255 / std::max(1U, height - 1)), 128, 255};
    });
}

/// The pixel at (x, y) of an 8-bit image of any layout, as RGBA.
inline Rgba pixel_at(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * static_cast<std::size_t>(image.channels);
    const auto* s = image.samples.data() + at;
    if (image.channels <= 2) return {s[0], s[0], s[0], image.channels == 2 ? s[1] : std::uint8_t{255}};
    return {s[0], s[1], s[2], image.channels == 4 ? s[3] : std::uint8_t{255}};
}

}  // namespace zoralt::testing
