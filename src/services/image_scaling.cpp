#include "services/image_scaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zoralt {
namespace {

// The source pixels one destination pixel covers along one axis, each with the length of its
// covered part divided by the destination pixel's length, so the weights add up to 1.
struct Span {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(std::uint32_t source, std::uint32_t target) {
    std::vector<Span> out(target);
    const double scale = static_cast<double>(source) / target;
    for (std::uint32_t i = 0; i < target; ++i) {
        const double begin = i * scale;
        const double end = std::min<double>((i + 1) * scale, source);
        Span& span = out[i];
        span.first = std::min(static_cast<std::uint32_t>(begin), source - 1);
        for (std::uint32_t s = span.first; s < source && s < end; ++s) {
            const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
            if (covered <= 0) {
                if (span.weights.empty()) span.first = s + 1;
                continue;
            }
            span.weights.push_back(static_cast<float>(covered / scale));
        }
        if (span.weights.empty()) {
            // Only rounding can leave a span empty: at the far edge; the last pixel stands in.
            span.first = source - 1;
            span.weights.push_back(1.0F);
        }
    }
    return out;
}

std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::pair<std::uint32_t, std::uint32_t> fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t box) {
    const double scale = std::min(static_cast<double>(box) / width, static_cast<double>(box) / height);
    const auto side = [scale](std::uint32_t length) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(length * scale)));
    };
    return {side(width), side(height)};
}

Image scale_by_area_average(const Image& rgba, std::uint32_t width, std::uint32_t height) {
    const auto columns = spans(rgba.width, width);
    const auto rows = spans(rgba.height, height);

    // Row by row: each new row sums the source rows it covers, each first scaled across into
    // premultiplied values. Memory stays at two rows of the new width, whatever the source's shape.
    std::vector<float> across(static_cast<std::size_t>(width) * 4);
    std::vector<float> sum(across.size());
    std::int64_t across_row = -1;  // the source row `across` holds; spans that touch share one
    const auto scale_across = [&](std::uint32_t y) {
        if (across_row == y) return;
        across_row = y;
        const std::uint8_t* source = rgba.samples.data() + static_cast<std::size_t>(y) * rgba.width * 4;
        float* out = across.data();
        for (std::uint32_t x = 0; x < width; ++x, out += 4) {
            const Span& span = columns[x];
            float r = 0;
            float g = 0;
            float b = 0;
            float a = 0;
            const std::uint8_t* pixel = source + static_cast<std::size_t>(span.first) * 4;
            for (const float weight : span.weights) {
                const float alpha = static_cast<float>(pixel[3]) * weight;
                r += static_cast<float>(pixel[0]) * alpha;
                g += static_cast<float>(pixel[1]) * alpha;
                b += static_cast<float>(pixel[2]) * alpha;
                a += alpha;
                pixel += 4;
            }
            out[0] = r, out[1] = g, out[2] = b, out[3] = a;
        }
    };

    Image out{width, height, 4, 8, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0F);
        const Span& span = rows[y];
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            scale_across(span.first + static_cast<std::uint32_t>(k));
            const float weight = span.weights[k];
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += across[i] * weight;
        }
        // Back from premultiplied values.
        std::uint8_t* target = out.samples.data() + static_cast<std::size_t>(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            const float* pixel = &sum[static_cast<std::size_t>(x) * 4];
            const float alpha = pixel[3];
            for (int c = 0; c < 3; ++c) target[x * 4 + c] = alpha > 0 ? to_byte(pixel[c] / alpha) : 0;
            target[x * 4 + 3] = to_byte(alpha);
        }
    }
    return out;
}

}  // namespace zoralt
