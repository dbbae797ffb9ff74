// The image decoders on any bytes, as another program may put them on the clipboard or the page
// may send them: PNG, JPEG, WebP and BMP picked by signature, BMP also on its own. Each input
// gives an image whose size and sample buffer agree, or an error text; never a crash, never a
// read past the data, and never a large allocation for a size the file merely declares (the
// run's -malloc_limit_mb catches those). A decoded image also survives a PNG round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/image.h"
#include "services/image_codecs.h"
#include "support/fuzz_home.h"

namespace zoralt {
namespace {

using fuzzing::require;

// PNG round trips cost time in proportion to the pixels; small images show the same faults.
constexpr std::uint64_t kRoundTripPixels = 256 * 256;

void check_image(const Image& image) {
    require(image_size_allowed(image.width, image.height), "a decoded image of a refused size");
    require(image.channels >= 1 && image.channels <= 4, "a decoded image with a strange channel count");
    require(image.bit_depth == 8 || image.bit_depth == 16, "a decoded image with a strange bit depth");
    require(image.samples.size() == image.row_bytes() * image.height, "samples that do not fill the image");
    const Image rgba = to_rgba8(image);
    require(rgba.samples.size() == std::size_t{4} * image.width * image.height, "an RGBA copy of the wrong size");
}

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::fuzzing::fuzz_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    // A copy of exactly the input, so that the address sanitizer sees any read past its end.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto format = sniff_image_format(bytes);
    const auto decoded = decode_image(bytes);
    if (!format) require(!decoded.ok(), "bytes of no known format decoded");
    if (!decoded.ok()) require(!decoded.error().empty(), "a refused image without an error text");

    // BMP directly, whatever the signature says: its own checks must hold without the sniffing.
    if (const auto bmp = decode_bmp(bytes); bmp.ok()) check_image(bmp.value());
    if (!decoded.ok()) return 0;

    const Image& image = decoded.value();
    check_image(image);
    if (std::uint64_t{image.width} * image.height > kRoundTripPixels) return 0;
    const auto png = encode_png(image);
    require(png.ok(), "a decoded image could not be encoded as PNG");
    const auto again = decode_image(png.value());
    require(again.ok(), "our own PNG does not decode");
    require(again.value().width == image.width && again.value().height == image.height &&
                again.value().channels == image.channels && again.value().bit_depth == image.bit_depth &&
                again.value().samples == image.samples,
            "a PNG round trip changed the image");
    return 0;
}
