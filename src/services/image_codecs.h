// Decoding PNG, JPEG, WebP and BMP files, and encoding PNG, JPEG and WebP, all in memory.
// Error texts are the codec's own description of the fault, worded for the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/image.h"
#include "support/result.h"

namespace zoralt {

enum class ImageFormat { Png, Jpeg, Webp, Bmp };

/// The format named by the file's leading bytes (its signature), whatever it is called.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

/// Decodes a whole image file. PNG keeps its bit depth (8 or 16) and its grey or colour layout
/// (palettes are expanded, transparency becomes alpha); JPEG gives 8-bit grey or RGB (CMYK is
/// converted to RGB); WebP gives 8-bit RGB or RGBA; BMP gives 8-bit RGB or RGBA. Images above
/// kMaxImagePixels are refused from their declared size, before any pixel memory is taken.
Result<Image> decode_image(std::string_view bytes);

/// The same images as decode_image(), as 8-bit RGBA rows, equal to to_rgba8() of its answer;
/// PNG is widened while it is decoded rather than afterwards.
Result<Image> decode_image_rgba8(std::string_view bytes);

/// BMP alone, for the tests of its limits; decode_image() picks it by signature.
Result<Image> decode_bmp(std::string_view bytes);

/// How hard PNG's deflate works: the standard level for files, the fastest for a preview that is
/// made on the way to the screen and thrown away.
enum class PngCompression { Standard, Fast };

/// PNG at the image's own bit depth and layout, alpha kept; zlib's standard level (or its
/// fastest) and libpng's standard row filters.
Result<std::string> encode_png(const Image& image, PngCompression compression = PngCompression::Standard);

/// Baseline JPEG at `quality` with the standard tables scaled for it and every component
/// sampled 1 × 1 (no chroma subsampling). Grey stays one component, colour is three; alpha is
/// dropped without compositing and 16-bit samples are rounded to 8 bits.
Result<std::string> encode_jpeg(const Image& image, int quality = 75);

/// Lossless WebP with alpha. The colours under fully transparent pixels are kept as they are.
Result<std::string> encode_webp_lossless(const Image& image);

}  // namespace zoralt
