// PNG, JPEG and lossless WebP encoding into memory. Like the decoders, the libpng and libjpeg
// paths keep what must survive their longjmp in a state object reached through a pointer that
// is set before setjmp and not changed after it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include "services/image_codecs.h"

namespace zoralt {
namespace {

// True only for a layout every encoder below handles (1 to 4 channels, 8 or 16 bits, no zero side)
// whose sample buffer holds exactly height rows of row_bytes(); each encoder checks this first, so
// the row pointers it builds never run past the buffer.
bool well_formed(const Image& image) {
    return image.channels >= 1 && image.channels <= 4 && (image.bit_depth == 8 || image.bit_depth == 16) &&
           image.width > 0 && image.height > 0 && image.samples.size() == image.row_bytes() * image.height;
}

// ---- PNG -------------------------------------------------------------------------------------

struct PngEncodeState {
    // Filled by png_write_bytes as libpng emits the file, then moved out as the result.
    std::string out;
    // Set by png_encode_fail before its jump; left empty, the caller falls back to a generic text.
    char message[256] = "";
    // One pointer per image row into the caller's samples, built before libpng is created.
    std::vector<png_bytep> rows;
};

// The write callback: the whole file gathers in memory, in the order libpng writes it.
void png_write_bytes(png_structp png, png_bytep data, std::size_t length) {
    static_cast<PngEncodeState*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), length);
}

// The output is a string, so a flush has nothing to do.
void png_flush_nothing(png_structp) {}

// Copies libpng's message (cut to 255 bytes) into the state and jumps back to run_png_encode's
// setjmp, which then returns false.
void png_encode_fail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngEncodeState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings never fail an encode.
void png_encode_warning(png_structp, png_const_charp) {}

bool run_png_encode(png_structp png, png_infop info, const Image* image, PngCompression compression,
                    PngEncodeState* state) {
    // A nonzero return means a jump from png_encode_fail; the message is already in state.
    if (setjmp(png_jmpbuf(png))) return false;
    // Indexed by channels - 1: 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA; well_formed() keeps the
    // index within 0 to 3.
    static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                           PNG_COLOR_TYPE_RGBA};
    png_set_write_fn(png, state, png_write_bytes, png_flush_nothing);
    // libpng's default limit of a million pixels per side is meant for readers; ours is the pixel count.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // No transformations are set, so rows go out as stored, at the image's own bit depth.
    png_set_IHDR(png, info, image->width, image->height, image->bit_depth, kColourTypes[image->channels - 1],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 is zlib's fastest; Standard leaves libpng's default level.
    if (compression == PngCompression::Fast) png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, state->rows.data());
    png_write_end(png, nullptr);
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegEncodeState {
    // Must stay the first member: jpeg_encode_fail turns info->err, which points here, back into
    // the whole state.
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
    // Freed by encode_jpeg with std::free whether the encode succeeds or fails.
    unsigned char* buffer = nullptr;  // malloc'd by libjpeg's memory destination
    unsigned long size = 0;
};

// Formats libjpeg's message into the state and jumps to run_jpeg_encode's setjmp; libjpeg must not
// regain control after error_exit.
[[noreturn]] void jpeg_encode_fail(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegEncodeState*>(info->err);
    info->err->format_message(info, state->message);
    std::longjmp(state->jump, 1);
}

// Every libjpeg message short of an error is dropped.
void jpeg_encode_message(j_common_ptr, int) {}

bool run_jpeg_encode(jpeg_compress_struct* info, const Image* image, int quality, JpegEncodeState* state) {
    if (setjmp(state->jump)) return false;
    jpeg_create_compress(info);
    // libjpeg allocates and grows the buffer itself and stores its address and length in state.
    jpeg_mem_dest(info, &state->buffer, &state->size);
    info->image_width = image->width;
    info->image_height = image->height;
    // 8-bit RGBA goes in as is: libjpeg-turbo reads RGBX and skips the fourth byte.
    const bool rgbx = image->channels == 4;
    info->input_components = image->channels;
    // One channel is grey, four is RGBX, otherwise RGB; two channels never arrive, as encode_jpeg
    // converts them first.
    info->in_color_space = image->channels == 1 ? JCS_GRAYSCALE : rgbx ? JCS_EXT_RGBX : JCS_RGB;
    // Comes after in_color_space, from which jpeg_set_defaults picks the file's colour space and
    // component count.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, /*force_baseline=*/TRUE);
    // Overrides the defaults' chroma subsampling: every component at 1 × 1 keeps colour at full
    // resolution.
    for (int c = 0; c < info->num_components; ++c) {
        info->comp_info[c].h_samp_factor = 1;
        info->comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(info, TRUE);
    // One row per call, straight from the image's samples; libjpeg only reads them, so the
    // const_cast writes nothing.
    while (info->next_scanline < info->image_height) {
        auto* row = const_cast<JSAMPLE*>(image->samples.data() + image->row_bytes() * info->next_scanline);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// ---- WebP ------------------------------------------------------------------------------------

std::string describe_webp_error(WebPEncodingError error) {
    // Both out-of-memory codes share one text; codes not named show their number.
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "invalid WebP configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "bad picture dimension";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "the WebP file would be too big";
        default: return "WebP encoding failed (error " + std::to_string(static_cast<int>(error)) + ")";
    }
}

}  // namespace

Result<std::string> encode_png(const Image& image, PngCompression compression) {
    if (!well_formed(image)) return fail("invalid image for PNG encoding");
    auto state = std::make_unique<PngEncodeState>();
    // The row pointers exist before libpng does, so run_png_encode only hands them over.
    state->rows.resize(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        state->rows[y] = const_cast<png_bytep>(image.samples.data() + image.row_bytes() * y);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), png_encode_fail, png_encode_warning);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("out of memory");
    }
    const bool encoded = run_png_encode(png, info, &image, compression, state.get());
    // Runs on success and after a jump alike, releasing libpng's structures before the result is
    // read.
    png_destroy_write_struct(&png, &info);
    if (!encoded) return fail(state->message[0] ? state->message : "PNG encoding failed");
    return std::move(state->out);
}

Result<std::string> encode_jpeg(const Image& image, int quality) {
    if (!well_formed(image)) return fail("invalid image for JPEG encoding");
    // Grey with alpha and 16-bit samples need a converted copy; 8-bit grey, RGB and RGBA do not.
    const bool direct = image.bit_depth == 8 && image.channels != 2;
    // An empty Image when direct, so that `converted` can stay const and `input` refers to one or
    // the other.
    const Image converted = direct ? Image{} : to_opaque8(image);
    const Image& input = direct ? image : converted;

    auto state = std::make_unique<JpegEncodeState>();
    auto info = std::make_unique<jpeg_compress_struct>();
    // jpeg_std_error() fills in the standard handlers; the two below are then replaced.
    info->err = jpeg_std_error(&state->errors);
    state->errors.error_exit = jpeg_encode_fail;
    state->errors.emit_message = jpeg_encode_message;
    const bool encoded = run_jpeg_encode(info.get(), &input, quality, state.get());
    // Destroyed on both paths, after any jump has landed.
    jpeg_destroy_compress(info.get());
    std::string out;
    // Only a finished encode is copied out; the buffer is freed either way.
    if (encoded && state->buffer) out.assign(reinterpret_cast<const char*>(state->buffer), state->size);
    std::free(state->buffer);
    if (!encoded) return fail(state->message[0] ? state->message : "JPEG encoding failed");
    return out;
}

Result<std::string> encode_webp_lossless(const Image& image) {
    if (!well_formed(image)) return fail("invalid image for WebP encoding");
    // Refused before any copy is made, when either side exceeds WebP's limit.
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return fail("the image is too large for WebP (at most " + std::to_string(WEBP_MAX_DIMENSION) +
                    " pixels per side)");
    // 8-bit RGB and RGBA go in as they are; grey and 16-bit samples through an 8-bit RGBA copy.
    const bool direct = image.bit_depth == 8 && image.channels >= 3;
    const Image converted = direct ? Image{} : to_rgba8(image);
    const Image& input = direct ? image : converted;

    WebPConfig config;
    WebPPicture picture;
    // Both Init calls fail when the library's version differs from the headers'.
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return fail("the WebP library version does not match");
    config.lossless = 1;
    // Lossless means every sample: without this the encoder may change colours under alpha 0.
    config.exact = 1;
    // The lossless encoder works on ARGB pixels, into which the import converts the rows.
    picture.use_argb = 1;
    picture.width = static_cast<int>(input.width);
    picture.height = static_cast<int>(input.height);
    const int stride = static_cast<int>(input.row_bytes());
    const bool imported = input.channels == 4 ? WebPPictureImportRGBA(&picture, input.samples.data(), stride)
                                              : WebPPictureImportRGB(&picture, input.samples.data(), stride);
    if (!imported) {
        // The picture is freed on this path too.
        WebPPictureFree(&picture);
        return fail(describe_webp_error(picture.error_code));
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    // WebPMemoryWrite appends every chunk of output to `writer`.
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    // Read before WebPPictureFree, which releases the picture.
    const auto error = picture.error_code;
    WebPPictureFree(&picture);
    std::string out;
    if (encoded) out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
    // Released on success and failure alike, after the bytes are copied.
    WebPMemoryWriterClear(&writer);
    if (!encoded) return fail(describe_webp_error(error));
    return out;
}

}  // namespace zoralt
