// The clipboard image: get_clipboard_image on a 1920 × 1080 image (first read and cached), and
// the exports' encoders on a 3840 × 2160 image. bench/image_vs_convert.sh runs this with a
// private X server holding the clipboard image and the same input picture that it gives
// ImageMagick; run alone, the clipboard benchmarks need DISPLAY with an image on its clipboard
// and the encoders use a generated picture unless ZORALT_BENCH_IMAGE names one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "platform/fake/fake_clipboard.h"
#include "platform/linux/x11_clipboard.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "services/pdf_writer.h"
#include "support/files.h"

namespace zoralt {
namespace {

// A 3840 × 2160 picture: the named file, or smooth gradients under fine noise, which is about as
// hard to compress as a photo-heavy screenshot.
const Image& large_picture() {
    static const Image picture = [] {
        if (const char* path = std::getenv("ZORALT_BENCH_IMAGE"); path && *path) {
            if (auto decoded = decode_image(read_file(path).value_or("")); decoded) return std::move(decoded).value();
            std::fprintf(stderr, "image_bench: cannot read %s; using a generated picture\n", path);
        }
        Image image{3840, 2160, 3, 8, {}};
        image.samples.resize(image.row_bytes() * image.height);
        std::mt19937 noise(1);
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x) {
                std::uint8_t* p = &image.samples[(static_cast<std::size_t>(y) * image.width + x) * 3];
                const auto n = static_cast<int>(noise() % 9) - 4;
                p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(x * 255 / 3839) + n, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(y * 255 / 2159) + n, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>((x + y) % 256) + n, 0, 255));
            }
        return image;
    }();
    return picture;
}

std::shared_ptr<X11Clipboard> display_clipboard() {
    static const auto clipboard = X11Clipboard::open();
    return clipboard;
}

// A clipboard that hands out a 1920 × 1080 RGBA image already in memory, without change counts,
// so every call builds the record: the preview's own cost, without the X transfer and decoding.
std::shared_ptr<FakeClipboard> in_memory_clipboard() {
    ClipboardImage image;
    image.width = 1920;
    image.height = 1080;
    image.rgba.resize(std::size_t{1920} * 1080 * 4);
    std::mt19937 noise(2);
    for (auto& sample : image.rgba) sample = static_cast<std::uint8_t>(noise());
    auto clipboard = std::make_shared<FakeClipboard>();
    clipboard->changes.reset();
    clipboard->images = {std::move(image)};
    return clipboard;
}

void get_clipboard_image_first_read(benchmark::State& state) {
    const auto clipboard = display_clipboard();
    if (!clipboard || !ImageService(clipboard, nullptr).get_clipboard_image()) {
        state.SkipWithError("needs DISPLAY with an image on the clipboard (bench/image_vs_convert.sh sets one up)");
        return;
    }
    for (auto _ : state) {
        ImageService service(clipboard, nullptr);  // nothing cached: read, decode, preview, PNG
        benchmark::DoNotOptimize(service.get_clipboard_image());
    }
}

void get_clipboard_image_cached(benchmark::State& state) {
    const auto clipboard = display_clipboard();
    ImageService service(clipboard, nullptr);
    if (!clipboard || !service.get_clipboard_image()) {
        state.SkipWithError("needs DISPLAY with an image on the clipboard (bench/image_vs_convert.sh sets one up)");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(service.get_clipboard_image());
}

void clipboard_record_from_pixels(benchmark::State& state) {
    ImageService service(in_memory_clipboard(), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(service.get_clipboard_image());
}

void encode(benchmark::State& state, Result<std::string> (*encoder)(const Image&)) {
    const Image& picture = large_picture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto encoded = encoder(picture);
        if (!encoded) {
            state.SkipWithError(encoded.error().c_str());
            return;
        }
        bytes = encoded->size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

Result<std::string> png(const Image& image) { return encode_png(image); }
Result<std::string> jpeg(const Image& image) { return encode_jpeg(image, 75); }
Result<std::string> webp(const Image& image) { return encode_webp_lossless(image); }
Result<std::string> pdf(const Image& image) {
    auto jpeg = encode_jpeg(image, 75);
    if (!jpeg) return jpeg;
    return build_image_pdf(jpeg.value(), image.width, image.height, image.is_grey() ? 1 : 3);
}

BENCHMARK(get_clipboard_image_first_read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(get_clipboard_image_cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(clipboard_record_from_pixels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, png_3840x2160, png)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(encode, jpeg_3840x2160, jpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(encode, webp_3840x2160, webp)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(encode, pdf_3840x2160, pdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace zoralt

BENCHMARK_MAIN();
