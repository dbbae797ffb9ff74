// Base64, the image decoders and encoders, and the preview's size and scaling.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "services/image_codecs.h"
#include "services/image_scaling.h"
#include "support/base64.h"
#include "support/test_images.h"

namespace zoralt {
namespace {

using testing::gradient_image;
using testing::pixel_at;
using testing::Rgba;
using testing::rgba_image;

// ---- Base64 ----------------------------------------------------------------------------------

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // The last vector is built with an explicit length so its zero byte is kept; it exercises the
    // '/' symbol and bytes above 0x7F.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    // Each pair is checked both ways: encoding gives the text, and decoding that text gives back
    // the bytes.
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encode_base64(bytes), text);
        const auto decoded = decode_base64(text);
        ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error();
        EXPECT_EQ(decoded.value(), bytes);
    }
}

TEST(Base64, RefusesMalformedTextSayingWhatAndWhere) {
    // Messages are compared whole. In "Zh==", 'h' is 33, binary 100001; one output byte uses only
    // its top two bits, so the low 0001 is an unused bit set. In "Zm9=", '9' is 61, binary 111101,
    // and two output bytes leave its low 01 unused. A non-printable symbol is reported as its hex
    // byte, as for the blank in "Zm 9".
    const std::pair<const char*, const char*> cases[] = {
        {"Zm9", "invalid length 3: not a multiple of four"},
        {"Zm9v!A==", "invalid symbol '!' at offset 4"},
        {"Zm 9", "invalid symbol byte 0x20 at offset 2"},
        {"Zm\xC3\xA9", "invalid symbol byte 0xc3 at offset 2"},
        {"Z===", "invalid padding at offset 1"},
        {"Zm=v", "invalid padding at offset 2"},
        {"Zh==", "invalid last symbol at offset 1: unused bits set"},
        {"Zm9=", "invalid last symbol at offset 2: unused bits set"},
    };
    for (const auto& [text, error] : cases) {
        const auto decoded = decode_base64(text);
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_EQ(decoded.error(), error) << text;
    }
}

// ---- Decoding --------------------------------------------------------------------------------

std::uint32_t crc32_of(std::string_view bytes) {
    // Bitwise CRC-32 as PNG uses it: reflected polynomial 0xEDB88320, starting from all ones and
    // inverting at the end.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        // 0U - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only on a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0U - (crc & 1)));
    }
    return ~crc;
}

void put_u32_be(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Most significant byte first, as PNG stores its integers: shifts of 24, 16, 8, then 0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A real PNG whose header then claims another size (with a correct checksum).
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
    std::string png = encode_png(gradient_image(2, 2)).value();
    // After the 8-byte signature come the IHDR length at 8 and its type at 12; its 13 data bytes
    // start at 16 with the width, then the height at 20. The checksum at 29 covers type and data,
    // the 17 bytes from 12, so only the size is wrong.
    put_u32_be(png, 16, width);
    put_u32_be(png, 20, height);
    put_u32_be(png, 29, crc32_of(std::string_view(png).substr(12, 17)));
    return png;
}

// A real JPEG whose frame header then claims another size.
std::string jpeg_declaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg = encode_jpeg(gradient_image(8, 8)).value();
    // The size follows the FF C0 marker's two-byte length and one-byte precision: height at marker
    // + 5 and 6, width at + 7 and 8, high byte first.
    const auto sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = static_cast<char>(height >> 8), jpeg[sof + 6] = static_cast<char>(height);
    jpeg[sof + 7] = static_cast<char>(width >> 8), jpeg[sof + 8] = static_cast<char>(width);
    return jpeg;
}

// A BMP file: the 14-byte file header, a 40-byte info header, `extra` (masks or palette), pixels.
std::string bmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, const std::string& extra,
                const std::string& pixels, std::uint32_t colours_used = 0) {
    std::string out;
    // Little-endian writers, the byte order BMP uses for its integers.
    const auto u16 = [&](std::uint32_t v) { out += static_cast<char>(v), out += static_cast<char>(v >> 8); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out += "BM";
    // File size, then the reserved field, then the offset of the pixels just past both headers and
    // the extra bytes.
    u32(static_cast<std::uint32_t>(14 + 40 + extra.size() + pixels.size()));
    u32(0);
    u32(static_cast<std::uint32_t>(14 + 40 + extra.size()));
    u32(40);
    // Written as a signed value: a negative height marks rows stored top-down.
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(static_cast<std::uint32_t>(bits));
    u32(compression);
    u32(static_cast<std::uint32_t>(pixels.size()));
    u32(2835), u32(2835), u32(colours_used), u32(0);
    return out + extra + pixels;
}

// Takes ints so that zero bytes and values above 127 can be written plainly.
std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(v);
    return out;
}

TEST(ImageDecoding, ReadsEachFormatBySignature) {
    const Image source = gradient_image(40, 30);
    const std::pair<const char*, std::string> files[] = {
        {"png", encode_png(source).value()},
        {"webp", encode_webp_lossless(source).value()},
        {"jpeg", encode_jpeg(source).value()},
    };
    // decode_image gets no format name; it must tell each file apart by its bytes.
    for (const auto& [name, bytes] : files) {
        const auto decoded = decode_image(bytes);
        ASSERT_TRUE(decoded.ok()) << name << ": " << decoded.error();
        EXPECT_EQ(decoded->width, 40u) << name;
        EXPECT_EQ(decoded->height, 30u) << name;
        const Rgba corner = pixel_at(decoded.value(), 39, 29);
        // A tolerance of 4 allows for the loss in JPEG.
        EXPECT_NEAR(corner[0], 255, 4) << name;
        EXPECT_NEAR(corner[1], 255, 4) << name;
        EXPECT_NEAR(corner[2], 128, 4) << name;
    }
}

// A palette PNG of 4 × 3 pixels, `bits` per index, with three colours (the second transparent
// when `transparency` is set); libpng writes it, as a program that makes such files would.
std::string palette_png(int bits, bool transparency) {
    // If libpng reports an error, it longjmps back here and an empty string is returned.
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The write callback appends each block libpng produces to out, reached through the io
    // pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_IHDR(png, info, 4, 3, bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[3] = {{200, 10, 20}, {30, 220, 40}, {50, 60, 240}};
    png_set_PLTE(png, info, colours, 3);
    png_byte alpha[2] = {255, 0};
    // Two alpha entries: index 0 is opaque and index 1 transparent; index 2 has none, which PNG
    // treats as opaque.
    if (transparency) png_set_tRNS(png, info, alpha, 2, nullptr);
    png_write_info(png, info);
    // Set after the header is written, packing lets each row be given one index per byte; libpng
    // packs them into `bits` bits, four indices per byte at depth 2.
    png_set_packing(png);
    for (int y = 0; y < 3; ++y) {
        png_byte row[4];
        // (x + y) % 3 brings all three indices into every row.
        for (int x = 0; x < 4; ++x) row[x] = static_cast<png_byte>((x + y) % 3);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The clipboard's decoding widens PNG rows as it reads them; it must agree with widening after.
TEST(ImageDecoding, RgbaDecodingEqualsWideningTheDecodedImage) {
    // 5 × 3 with samples i * 53 + 7, wrapping at 256, so neighbouring bytes differ and a misplaced
    // byte shows.
    const auto with_samples = [](int channels, int depth) {
        Image image{5, 3, channels, depth, {}};
        image.samples.resize(image.row_bytes() * image.height);
        for (std::size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = static_cast<std::uint8_t>(i * 53 + 7);
        return image;
    };
    std::vector<std::string> files;
    // Fourteen files in all: eight PNGs covering each channel count at depths 8 and 16, four
    // palette PNGs, one JPEG and one WebP.
    for (const int channels : {1, 2, 3, 4})
        for (const int depth : {8, 16}) files.push_back(encode_png(with_samples(channels, depth)).value());
    for (const int bits : {2, 8})
        for (const bool transparency : {false, true}) files.push_back(palette_png(bits, transparency));
    files.push_back(encode_jpeg(gradient_image(9, 4)).value());
    files.push_back(encode_webp_lossless(gradient_image(9, 4)).value());
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto decoded = decode_image(files[i]);
        const auto direct = decode_image_rgba8(files[i]);
        ASSERT_TRUE(decoded.ok() && direct.ok()) << "file " << i;
        // The reference result: decode in the file's own layout, then widen to 8-bit RGBA.
        const Image widened = to_rgba8(std::move(decoded).value());
        EXPECT_EQ(direct->channels, 4) << "file " << i;
        EXPECT_EQ(direct->bit_depth, 8) << "file " << i;
        EXPECT_TRUE(direct->samples == widened.samples) << "file " << i;
    }
}

TEST(ImageDecoding, ReadsUncompressedBitmapsOfEveryDepth) {
    // 2 × 2 pictures; rows are stored bottom-up unless the height is negative, each padded to 4 bytes.
    const auto masks = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
        std::string out;
        for (const auto m : {r, g, b, a})
            for (int i = 0; i < 4; ++i) out += static_cast<char>(m >> (8 * i));
        return out;
    };
    struct Case {
        const char* name;
        std::string file;
        int channels;
        Rgba top_left, top_right, bottom_left;
    };
    // In the 24-bit case, each 2-pixel row is 6 bytes of B, G, R plus 2 of padding. The first
    // stored row is the bottom one, so 0, 0, 255 is red at the bottom left, and the second row's
    // 255, 0, 0 is blue at the top left. In the masked 32-bit case, 1, 2, 3, 0 read little-endian
    // as 0x00030201: red 3, green 2, blue 1, alpha 0.
    const Case cases[] = {
        {"24-bit bottom-up",
         bmp(2, 2, 24, 0, "", bytes_of({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 9, 9, 9, 0, 0})),
         3,
         {0, 0, 255, 255},
         {9, 9, 9, 255},
         {255, 0, 0, 255}},
        {"32-bit top-down with alpha mask",
         bmp(2, -2, 32, 6, masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000),
             bytes_of({1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 0, 0, 0, 0})),
         4,
         {3, 2, 1, 0},
         {6, 5, 4, 128},
         {9, 8, 7, 255}},
        {"32-bit without masks is opaque",
         bmp(2, -2, 32, 0, "", bytes_of({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0})),
         3,
         {3, 2, 1, 255},
         {6, 5, 4, 255},
         {9, 8, 7, 255}},
        {"16-bit 565",
         bmp(2, -2, 16, 3, masks(0xF800, 0x07E0, 0x001F, 0).substr(0, 12),
             bytes_of({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0})),
         3,
         {255, 0, 0, 255},
         {0, 255, 0, 255},
         {0, 0, 255, 255}},
        {"8-bit palette",
         bmp(2, -2, 8, 0, bytes_of({0, 0, 0, 0, 255, 255, 255, 0, 0, 128, 255, 0}), bytes_of({1, 2, 0, 0, 0, 1, 0, 0}),
             3),
         3,
         {255, 255, 255, 255},
         {255, 128, 0, 255},
         {0, 0, 0, 255}},
        {"1-bit palette",
         bmp(2, -2, 1, 0, bytes_of({0, 0, 0, 0, 255, 255, 255, 0}), bytes_of({0x40, 0, 0, 0, 0x80, 0, 0, 0})),
         3,
         {0, 0, 0, 255},
         {255, 255, 255, 255},
         {255, 255, 255, 255}},
    };
    // In the 565 case, bytes 00 F8 read as 0xF800, the full red mask, which scales to 255. Palette
    // entries are stored B, G, R, unused, so 0, 128, 255 gives 255, 128, 0. At 1 bit, 0x40 gives
    // index 0 and then 1, reading from the most significant bit.
    for (const auto& c : cases) {
        const auto decoded = decode_image(c.file);
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
        EXPECT_EQ(decoded->width, 2u) << c.name;
        EXPECT_EQ(decoded->height, 2u) << c.name;
        EXPECT_EQ(decoded->channels, c.channels) << c.name;
        EXPECT_EQ(pixel_at(decoded.value(), 0, 0), c.top_left) << c.name;
        EXPECT_EQ(pixel_at(decoded.value(), 1, 0), c.top_right) << c.name;
        EXPECT_EQ(pixel_at(decoded.value(), 0, 1), c.bottom_left) << c.name;
    }
}

TEST(ImageDecoding, DescribesMalformedTruncatedAndOversizedData) {
    const std::string png = encode_png(gradient_image(64, 64)).value();
    const std::string jpeg = encode_jpeg(gradient_image(64, 64)).value();
    const std::string webp = encode_webp_lossless(gradient_image(64, 64)).value();
    // A valid 2 × 2 24-bit bitmap with two padded rows of 8 bytes; the cases below cut it inside
    // its 54 bytes of headers or one byte short of its pixels.
    const std::string good_bmp = bmp(2, 2, 24, 0, "", std::string(16, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        const char* error_part;
    };
    // Only part of each message has to match, so library texts such as libjpeg's can be checked.
    // The damaged PNG overwrites the height at 20 to 23 without fixing the checksum, so the CRC
    // check fails. png_declaring keeps the checksum right, so only the size limit can reject it.
    // The RLE bitmap carries 1024 extra bytes, a full 256-entry palette, so only its compression
    // is wrong.
    const Case cases[] = {
        {"empty", "", "the image data is empty"},
        {"text", "hello, world", "the image format could not be determined"},
        {"GIF", "GIF89a\x01\x00\x01\x00", "the image format could not be determined"},
        {"PNG signature only", png.substr(0, 8), "the PNG data ends early"},
        {"PNG cut in its pixels", png.substr(0, png.size() / 2), "the PNG data ends early"},
        {"PNG with a damaged header", png.substr(0, 20) + "XXXX" + png.substr(24), "CRC"},
        {"PNG declaring 100000 × 100000", png_declaring(100000, 100000), "too large"},
        {"JPEG cut in its pixels", jpeg.substr(0, jpeg.size() / 2), "Premature end of JPEG file"},
        {"JPEG marker only", "\xFF\xD8\xFF", "JPEG"},
        {"JPEG declaring 65000 × 65000", jpeg_declaring(65000, 65000), "too large"},
        {"WebP cut", webp.substr(0, 20), "WebP"},
        {"WebP cut in its pixels", webp.substr(0, webp.size() / 2), "WebP"},
        {"BMP cut in its header", good_bmp.substr(0, 30), "the BMP data ends early"},
        {"BMP cut in its pixels", good_bmp.substr(0, good_bmp.size() - 1), "the BMP data ends early"},
        {"BMP with RLE", bmp(2, 2, 8, 1, std::string(1024, '\0'), std::string(8, '\0')),
         "unsupported BMP compression 1"},
        {"BMP declaring 2^31 rows", bmp(2, 0x7FFFFFFF, 24, 0, "", std::string(16, '\0')), "too large"},
        {"BMP of width 0", bmp(0, 2, 24, 0, "", ""), "invalid BMP size"},
        {"BMP of 7 bits", bmp(2, 2, 7, 0, "", std::string(16, '\0')), "unsupported BMP depth"},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_image(c.bytes);
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_NE(decoded.error().find(c.error_part), std::string::npos) << c.name << ": " << decoded.error();
    }
}

// ---- Encoding --------------------------------------------------------------------------------

struct JpegFacts {
    int components = 0;
    bool progressive = false;
    std::vector<std::pair<int, int>> sampling;
    std::vector<int> luminance_row, chrominance_row;  // the first row of each table, natural order
    Image image;
};

struct JpegReadError {
    // Must stay the first member: the error callback casts the jpeg_error_mgr pointer it receives
    // back to the whole struct to reach jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// What an independent reading of the file says: libjpeg's own view of its header and pixels.
JpegFacts read_jpeg(const std::string& bytes) {
    JpegFacts facts;
    jpeg_decompress_struct info{};
    JpegReadError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's default error_exit ends the process; this one jumps back to the setjmp below
    // instead, so a bad file fails the test.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegReadError*>(common->err)->jump, 1);
    };
    // Nonzero only on return from that jump: libjpeg's state is freed and the facts gathered so
    // far are returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        ADD_FAILURE() << "libjpeg could not read the file";
        return facts;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    facts.components = info.num_components;
    facts.progressive = info.progressive_mode;
    for (int c = 0; c < info.num_components; ++c)
        facts.sampling.emplace_back(info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor);
    for (int i = 0; i < 8; ++i) {
        // Table 0 holds luminance; table 1 is read only when present, since a one-component file
        // may carry just the first.
        facts.luminance_row.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
        if (info.quant_tbl_ptrs[1]) facts.chrominance_row.push_back(info.quant_tbl_ptrs[1]->quantval[i]);
    }
    jpeg_start_decompress(&info);
    facts.image = Image{info.output_width, info.output_height, info.output_components, 8, {}};
    facts.image.samples.resize(facts.image.row_bytes() * facts.image.height);
    // One scanline per call, written to the row at output_scanline, which the call advances.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = facts.image.samples.data() + facts.image.row_bytes() * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return facts;
}

TEST(ImageEncoding, JpegIsBaselineQuality75WithoutChromaSubsampling) {
    const auto jpeg = encode_jpeg(gradient_image(64, 48));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    // FF C0 is the baseline frame marker; libjpeg's reading below confirms the file is not
    // progressive.
    EXPECT_NE(jpeg->find("\xFF\xC0"), std::string::npos) << "no baseline frame header (SOF0)";
    const auto facts = read_jpeg(jpeg.value());
    EXPECT_EQ(facts.components, 3);
    EXPECT_FALSE(facts.progressive);
    // 1 × 1 factors on every component mean the colour planes are kept at full resolution.
    EXPECT_EQ(facts.sampling, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}));
    // The first rows of the standard tables (16 11 10 16 24 40 51 61 and 17 18 24 47 99 ...),
    // scaled by the quality-75 factor of one half.
    EXPECT_EQ(facts.luminance_row, (std::vector<int>{8, 6, 5, 8, 12, 20, 26, 31}));
    EXPECT_EQ(facts.chrominance_row, (std::vector<int>{9, 9, 12, 24, 50, 50, 50, 50}));
}

TEST(ImageEncoding, JpegKeepsTheColoursUnderTransparentPixels) {
    // Left half fully transparent over a red, right half opaque green: alpha is dropped, not
    // composited, so the left half stays red rather than turning white or black.
    const Image image = rgba_image(32, 16, [](std::uint32_t x, std::uint32_t) {
        return x < 16 ? Rgba{200, 30, 40, 0} : Rgba{10, 200, 30, 255};
    });
    const auto facts = read_jpeg(encode_jpeg(image).value());
    // Sampled well inside each half, away from the edge at x = 16 where JPEG blurs the two
    // colours; a tolerance of 6 allows for the loss.
    const Rgba left = pixel_at(facts.image, 4, 8);
    const Rgba right = pixel_at(facts.image, 28, 8);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(left[c], (Rgba{200, 30, 40, 0}[c]), 6) << "channel " << c;
        EXPECT_NEAR(right[c], (Rgba{10, 200, 30, 255}[c]), 6) << "channel " << c;
    }
}

TEST(ImageEncoding, JpegOfGreyIsOneComponentAndSixteenBitsAreReduced) {
    Image grey{4, 2, 2, 16, {}};  // grey + alpha, 16 bits, big-endian
    // Each pixel is grey 0x8000 with alpha 0; reduced to 8 bits, the grey is its high byte, 128,
    // and the alpha is dropped.
    for (int p = 0; p < 8; ++p) grey.samples.insert(grey.samples.end(), {0x80, 0x00, 0x00, 0x00});
    const auto facts = read_jpeg(encode_jpeg(grey).value());
    // Grey input gives a single-component file, with no colour planes to subsample.
    EXPECT_EQ(facts.components, 1);
    EXPECT_EQ(facts.sampling, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_NEAR(pixel_at(facts.image, 1, 1)[0], 128, 2);
}

TEST(ImageEncoding, PngAndWebPKeepEverySample) {
    // Sixteen bits of grey with alpha stay sixteen bits in PNG.
    Image deep{3, 2, 2, 16, {}};
    // 3 × 2 pixels × 2 channels × 2 bytes is 24 bytes; i * 37 + 1 makes every byte distinct, so
    // any reordering shows.
    for (int i = 0; i < 24; ++i) deep.samples.push_back(static_cast<std::uint8_t>(i * 37 + 1));
    const auto png = decode_image(encode_png(deep).value());
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->bit_depth, 16);
    EXPECT_EQ(png->channels, 2);
    // Equal bytes show the 16-bit samples kept their big-endian order.
    EXPECT_EQ(png->samples, deep.samples);

    // Colours under alpha 0 survive both lossless formats.
    const Image image = rgba_image(17, 9, [](std::uint32_t x, std::uint32_t y) {
        // Alpha is 0 wherever (x + y) % 3 == 0 and 255 − x elsewhere, so some colours sit under
        // fully transparent pixels.
        return Rgba{static_cast<std::uint8_t>(x * 15), static_cast<std::uint8_t>(y * 28), 77,
                    static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 255 - x)};
    });
    // Both results are encoded up front; sniff_image_format names the failing one in the message.
    for (const auto& encoded : {encode_png(image), encode_webp_lossless(image)}) {
        ASSERT_TRUE(encoded.ok()) << encoded.error();
        const auto decoded = decode_image(encoded.value());
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->channels, 4);
        EXPECT_TRUE(decoded->samples == image.samples)
            << "format " << static_cast<int>(*sniff_image_format(encoded.value()));
    }
}

TEST(ImageEncoding, SizesTheFormatsCannotHoldAreErrorsNotCrashes) {
    // 20000 is past WebP's limit of 16383 pixels a side.
    const Image wide = rgba_image(20000, 1, [](std::uint32_t, std::uint32_t) { return Rgba{1, 2, 3, 255}; });
    const auto webp = encode_webp_lossless(wide);
    ASSERT_FALSE(webp.ok());
    EXPECT_NE(webp.error().find("too large for WebP"), std::string::npos) << webp.error();
    // 66000 exceeds the 65500 that the JPEG error names; PNG's 32-bit sizes still hold it.
    const Image wider = rgba_image(66000, 1, [](std::uint32_t, std::uint32_t) { return Rgba{1, 2, 3, 255}; });
    const auto jpeg = encode_jpeg(wider);
    ASSERT_FALSE(jpeg.ok());
    EXPECT_NE(jpeg.error().find("65500"), std::string::npos) << jpeg.error();
    EXPECT_TRUE(encode_png(wider).ok());
}

// ---- Preview ---------------------------------------------------------------------------------

TEST(Preview, FitsThe320SquareUpOrDownWithRoundedSidesOfAtLeastOne) {
    struct Case {
        std::uint32_t width, height, preview_width, preview_height;
    };
    // The longer side becomes 320 and the shorter scales with it, rounded to nearest and never
    // below 1. For example, 640 × 427 gives 427 × 320 / 640 = 213.5, so 214; 3 × 2 gives 213.3, so
    // 213; 4000 × 3 gives 0.24, raised to 1; 4000 × 20 gives 1.6, so 2. Small images grow: 1 × 1
    // becomes 320 × 320.
    const Case cases[] = {
        {1920, 1080, 320, 180}, {100, 50, 320, 160}, {1080, 1920, 180, 320}, {320, 320, 320, 320},
        {1, 1, 320, 320},       {3, 2, 320, 213},    {640, 427, 320, 214},   {321, 320, 320, 319},
        {1, 10000, 1, 320},     {10000, 1, 320, 1},  {4000, 3, 320, 1},      {4000, 20, 320, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitted_size(c.width, c.height), std::make_pair(c.preview_width, c.preview_height))
            << c.width << " × " << c.height;
}

TEST(Preview, AveragesTheAreaEachPixelCovers) {
    // Down: each 2 × 2 block becomes its mean.
    const Image blocks = rgba_image(4, 2, [](std::uint32_t x, std::uint32_t y) {
        if (x < 2) return Rgba{255, 0, 0, 255};
        return (x + y) % 2 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 255};
    });
    const Image halved = scale_by_area_average(blocks, 2, 1);
    EXPECT_EQ(pixel_at(halved, 0, 0), (Rgba{255, 0, 0, 255}));
    // The block's mean blue is 255 × 2 / 4 = 127.5, rounded to 128.
    EXPECT_EQ(pixel_at(halved, 1, 0), (Rgba{0, 0, 128, 255}));

    // A third of a pixel: 3 → 2 columns weigh the middle one half to each side.
    const Image thirds = rgba_image(3, 1, [](std::uint32_t x, std::uint32_t) {
        return Rgba{static_cast<std::uint8_t>(x * 120), 0, 0, 255};
    });
    // Each output column covers 1.5 source columns, including half of the middle one.
    const Image two = scale_by_area_average(thirds, 2, 1);
    EXPECT_EQ(pixel_at(two, 0, 0)[0], 40);   // (0 + 120 / 2) / 1.5
    EXPECT_EQ(pixel_at(two, 1, 0)[0], 200);  // (120 / 2 + 240) / 1.5

    // Up: one pixel fills the preview; an invisible colour does not bleed into a visible one.
    const Image one = scale_by_area_average(rgba_image(1, 1, [](auto, auto) { return Rgba{9, 8, 7, 255}; }), 320, 320);
    EXPECT_EQ(pixel_at(one, 0, 0), (Rgba{9, 8, 7, 255}));
    EXPECT_EQ(pixel_at(one, 319, 319), (Rgba{9, 8, 7, 255}));
    const Image half_clear = rgba_image(2, 1, [](std::uint32_t x, std::uint32_t) {
        return x == 0 ? Rgba{0, 255, 0, 0} : Rgba{255, 0, 0, 255};
    });
    // Colour is weighted by alpha, so the transparent green counts for nothing and red stays 255,
    // while alpha itself averages (0 + 255) / 2 = 127.5, rounded to 128.
    EXPECT_EQ(pixel_at(scale_by_area_average(half_clear, 1, 1), 0, 0), (Rgba{255, 0, 0, 128}));
}

}  // namespace
}  // namespace zoralt
