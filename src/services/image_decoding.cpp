// PNG, JPEG and WebP through their reference libraries; BMP in bmp_decoder.cpp.
//
// libpng and libjpeg report errors by longjmp. Each decoder keeps everything that must survive
// the jump in a state object reached through a pointer set before setjmp and never changed after
// it, and no frame with destructors lies between setjmp and the library's call back into us.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h, which it needs
#include <png.h>
#include <webp/decode.h>

#include "services/image_codecs.h"

namespace zoralt {
namespace {

std::string too_large(std::uint64_t width, std::uint64_t height) {
    return "the image is too large (" + std::to_string(width) + " × " + std::to_string(height) + " pixels; at most " +
           std::to_string(kMaxImagePixels) + " pixels are accepted)";
}

// ---- PNG -------------------------------------------------------------------------------------

// The most bytes deflate can make of one: a 258-byte match coded in two bits.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// The chunks whose data libpng reads whole into memory of the length the chunk declares, before
// reading a byte of it (a chunk header may declare two gigabytes; libpng only warns). The decoder
// uses none of them, so libpng skips them unread. Each name ends in a NUL, the last one's is the
// literal's own.
constexpr png_byte kSkippedPngChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf";
constexpr int kSkippedPngChunkCount = sizeof kSkippedPngChunks / 5;

struct PngDecodeState {
    std::string_view bytes;
    std::size_t offset = 0;
    char message[256] = "";
    Image image;
    std::vector<png_bytep> rows;
    bool refused = false;  // the size check failed; message holds why
    bool rgba8 = false;    // 8-bit images come out as RGBA, as to_rgba8() would make them
};

void png_read_bytes(png_structp png, png_bytep out, std::size_t length) {
    auto* state = static_cast<PngDecodeState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->offset) png_error(png, "the PNG data ends early");
    std::memcpy(out, state->bytes.data() + state->offset, length);
    state->offset += length;
}

void png_fail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngDecodeState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

// Only plain data here: the jump may land in this frame.
bool run_png_decode(png_structp png, png_infop info, PngDecodeState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, state, png_read_bytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedPngChunks, kSkippedPngChunkCount);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
    if (!image_size_allowed(width, height)) {
        std::snprintf(state->message, sizeof state->message, "%s", too_large(width, height).c_str());
        state->refused = true;
        return false;
    }
    // Deflate makes at most 1032 bytes of one, so rows that could not come out of the bytes left
    // are refused before their memory is taken: a few dozen bytes may declare 8192 × 8192 pixels
    // of 16-bit RGBA, 512 MiB. The file's own rows (a filter byte each, before any expansion) are
    // the least that data must hold; an interlaced image holds more.
    const std::uint64_t file_rows_bytes = std::uint64_t{height} * (png_get_rowbytes(png, info) + 1);
    if (file_rows_bytes > std::uint64_t{kMaxDeflateRatio} * (state->bytes.size() - state->offset))
        png_error(png, "the PNG data ends early");
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool has_transparency = png_get_valid(png, info, PNG_INFO_tRNS);
    if (has_transparency) png_set_tRNS_to_alpha(png);
    // libpng widens 8-bit rows as they are decoded, which saves a second full-size picture and a
    // pass over it. Sixteen bits are left to to_rgba8(), which rounds rather than cuts.
    if (state->rgba8 && bit_depth <= 8) {
        if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
        if ((colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_transparency)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Image& image = state->image;
    image.width = width;
    image.height = height;
    image.channels = png_get_channels(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    if (image.channels < 1 || image.channels > 4 || (image.bit_depth != 8 && image.bit_depth != 16) ||
        png_get_rowbytes(png, info) != image.row_bytes())
        png_error(png, "unsupported PNG sample layout");
    image.samples.resize(image.row_bytes() * height);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = image.samples.data() + image.row_bytes() * y;
    png_read_image(png, state->rows.data());
    return true;
}

Result<Image> decode_png(std::string_view bytes, bool rgba8) {
    auto state = std::make_unique<PngDecodeState>();
    state->bytes = bytes;
    state->rgba8 = rgba8;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), png_fail, png_ignore_warning);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("out of memory");
    }
    const bool decoded = run_png_decode(png, info, state.get());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) return fail(state->message[0] ? state->message : "the PNG data could not be decoded");
    return std::move(state->image);
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegDecodeState {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
    Image image;
    std::vector<std::uint8_t> cmyk_row;
    bool cmyk = false;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegDecodeState*>(info->err);
    info->err->format_message(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings are dropped (real files are full of harmless ones), except a premature end, of the
// file or of the data before its end marker: libjpeg would fill the rest of the picture with grey
// and call it decoded, so that a few bytes declaring 8192 × 8192 pixels would pass for an image.
void jpeg_message(j_common_ptr info, int level) {
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) jpeg_fail(info);
}

// CMYK as Adobe writes it (inverted when the Adobe marker says so) to RGB, without a profile.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::size_t pixels, bool inverted) {
    for (std::size_t p = 0; p < pixels; ++p, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255U - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255U - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((ink * k + 127U) / 255U);
        }
    }
}

bool run_jpeg_decode(jpeg_decompress_struct* info, std::string_view bytes, JpegDecodeState* state) {
    if (setjmp(state->jump)) return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    if (!image_size_allowed(info->image_width, info->image_height)) {
        std::snprintf(state->message, sizeof state->message, "%s",
                      too_large(info->image_width, info->image_height).c_str());
        return false;
    }
    switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK:
            info->out_color_space = JCS_CMYK;
            state->cmyk = true;
            break;
        default: info->out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(info);
    Image& image = state->image;
    image.width = info->output_width;
    image.height = info->output_height;
    image.channels = state->cmyk ? 3 : info->output_components;
    image.bit_depth = 8;
    // The memory is set aside at once but filled row by row, so that data ending early fails
    // before the declared size is made resident: a few bytes may declare 8192 × 8192 pixels.
    image.samples.reserve(image.row_bytes() * image.height);
    if (state->cmyk) state->cmyk_row.resize(static_cast<std::size_t>(image.width) * 4);
    while (info->output_scanline < info->output_height) {
        image.samples.resize(image.row_bytes() * (info->output_scanline + 1));
        std::uint8_t* row = image.samples.data() + image.row_bytes() * info->output_scanline;
        JSAMPROW target = state->cmyk ? state->cmyk_row.data() : row;
        jpeg_read_scanlines(info, &target, 1);
        if (state->cmyk) cmyk_to_rgb(state->cmyk_row.data(), row, image.width, info->saw_Adobe_marker);
    }
    jpeg_finish_decompress(info);
    return true;
}

Result<Image> decode_jpeg(std::string_view bytes) {
    auto state = std::make_unique<JpegDecodeState>();
    auto info = std::make_unique<jpeg_decompress_struct>();
    info->err = jpeg_std_error(&state->errors);
    state->errors.error_exit = jpeg_fail;
    state->errors.emit_message = jpeg_message;
    const bool decoded = run_jpeg_decode(info.get(), bytes, state.get());
    jpeg_destroy_decompress(info.get());
    if (!decoded) return fail(state->message[0] ? state->message : "the JPEG data could not be decoded");
    return std::move(state->image);
}

// ---- WebP ------------------------------------------------------------------------------------

std::string describe_webp_status(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid WebP parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "invalid WebP bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "the WebP data ends early";
        default: return "the WebP data could not be decoded";
    }
}

Result<Image> decode_webp(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (const auto status = WebPGetFeatures(data, bytes.size(), &features); status != VP8_STATUS_OK)
        return fail(describe_webp_status(status));
    if (features.has_animation) return fail("animated WebP images are not supported");
    if (!image_size_allowed(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)))
        return fail(too_large(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)));
    Image image{static_cast<std::uint32_t>(features.width),
                static_cast<std::uint32_t>(features.height),
                features.has_alpha ? 4 : 3,
                8,
                {}};
    image.samples.resize(image.row_bytes() * image.height);
    const auto stride = static_cast<int>(image.row_bytes());
    const auto* decoded =
        features.has_alpha ? WebPDecodeRGBAInto(data, bytes.size(), image.samples.data(), image.samples.size(), stride)
                           : WebPDecodeRGBInto(data, bytes.size(), image.samples.data(), image.samples.size(), stride);
    if (!decoded) {
        // The features parsed, so the fault is in the picture data; ask once more for its cause.
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config)) {
            const auto status = WebPDecode(data, bytes.size(), &config);
            WebPFreeDecBuffer(&config.output);
            if (status != VP8_STATUS_OK) return fail(describe_webp_status(status));
        }
        return fail("the WebP data could not be decoded");
    }
    return image;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
    if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageFormat::Webp;
    if (bytes.starts_with("BM")) return ImageFormat::Bmp;
    return std::nullopt;
}

Result<Image> decode_image(std::string_view bytes) {
    if (bytes.empty()) return fail("the image data is empty");
    const auto format = sniff_image_format(bytes);
    if (!format) return fail("the image format could not be determined (PNG, JPEG, WebP and BMP can be read)");
    switch (*format) {
        case ImageFormat::Png: return decode_png(bytes, false);
        case ImageFormat::Jpeg: return decode_jpeg(bytes);
        case ImageFormat::Webp: return decode_webp(bytes);
        case ImageFormat::Bmp: return decode_bmp(bytes);
    }
    return fail("the image format could not be determined");
}

Result<Image> decode_image_rgba8(std::string_view bytes) {
    auto image = sniff_image_format(bytes) == ImageFormat::Png ? decode_png(bytes, true) : decode_image(bytes);
    if (!image) return image;
    return to_rgba8(std::move(image).value());
}

}  // namespace zoralt
