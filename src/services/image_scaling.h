// The clipboard image's preview: its size, and scaling by area averaging.
#pragma once

#include <cstdint>
#include <utility>

#include "model/image.h"

namespace zoralt {

/// The preview box: previews fit 320 × 320 pixels.
inline constexpr std::uint32_t kPreviewBox = 320;

/// The size of an image of `width` × `height` scaled to fit a `box` × `box` square with its aspect
/// ratio kept, up or down: s = min(box / width, box / height); each side is the side × s rounded
/// to the nearest integer, and at least 1. Both sides must be at least 1.
std::pair<std::uint32_t, std::uint32_t> fitted_size(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t box = kPreviewBox);

/// `rgba` (8-bit RGBA) scaled to `width` × `height` by area averaging: each new pixel is the mean
/// of the source area it covers, partly covered source pixels weighted by the part covered.
/// Colours are weighted by alpha, so the colour under transparent pixels does not bleed into
/// visible ones. No sharpening. Works the same for enlarging.
Image scale_by_area_average(const Image& rgba, std::uint32_t width, std::uint32_t height);

}  // namespace zoralt
