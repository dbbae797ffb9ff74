// image_encode <input> <output>: decodes the input with Zoralt's decoders and writes it with the
// encoder the output's extension selects (png, jpg/jpeg, webp) or as the one-page PDF (pdf), as
// the save commands do. The program side of bench/image_vs_convert.sh, so that both sides of
// the comparison pay for starting, reading the input and writing the file.
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "services/pdf_writer.h"
#include "support/files.h"

int main(int argc, char** argv) {
    using namespace zoralt;
    if (argc != 3) {
        std::fprintf(stderr, "usage: image_encode <input> <output.png|.jpg|.webp|.pdf>\n");
        return 2;
    }
    const std::filesystem::path output = argv[2];
    auto image = decode_image(read_file(argv[1]).value_or(""));
    if (!image) {
        std::fprintf(stderr, "image_encode: %s\n", image.error().c_str());
        return 1;
    }
    Result<std::string> encoded = fail("");
    if (output.extension() == ".pdf") {
        encoded = encode_jpeg(image.value(), 75);
        if (encoded) encoded = build_image_pdf(encoded.value(), image->width, image->height, image->is_grey() ? 1 : 3);
    } else {
        switch (save_format_for(output)) {
            case SaveFormat::Png: encoded = encode_png(image.value()); break;
            case SaveFormat::Jpeg: encoded = encode_jpeg(image.value(), 75); break;
            case SaveFormat::Webp: encoded = encode_webp_lossless(image.value()); break;
        }
    }
    if (!encoded) {
        std::fprintf(stderr, "image_encode: %s\n", encoded.error().c_str());
        return 1;
    }
    if (auto written = replace_file(output, encoded.value(), FileAccess::Shared); !written) {
        std::fprintf(stderr, "image_encode: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
