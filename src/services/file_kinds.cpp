#include "services/file_kinds.h"

#include <array>
#include <charconv>

#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::string_view k_rocket = "\U0001F680";
constexpr std::string_view k_page = "\U0001F4C4";

struct KindRow {
    std::string_view extension;
    FileKind kind;
};

constexpr FileKind k_application{"Application", k_rocket};
constexpr FileKind k_document{"Document", k_page};
constexpr FileKind k_spreadsheet{"Spreadsheet", "\U0001F4CA"};
// These two carry the emoji presentation selector, as the page shows them.
constexpr FileKind k_presentation{"Presentation", "\U0001F4FD\uFE0F"};
constexpr FileKind k_image{"Image", "\U0001F5BC\uFE0F"};
constexpr FileKind k_video{"Video", "\U0001F3AC"};
constexpr FileKind k_audio{"Audio", "\U0001F3B5"};
constexpr FileKind k_archive{"Archive", "\U0001F4E6"};
constexpr FileKind k_code{"Code", "\U0001F4BB"};
constexpr FileKind k_file{"File", k_page};
constexpr FileKind k_folder{"Folder", "\U0001F4C1"};

constexpr std::array k_kinds = {
    KindRow{"exe", k_application},  KindRow{"lnk", k_application},   KindRow{"bat", k_application},
    KindRow{"cmd", k_application},  KindRow{"ps1", k_application},   KindRow{"pdf", k_document},
    KindRow{"doc", k_document},     KindRow{"docx", k_document},     KindRow{"txt", k_document},
    KindRow{"rtf", k_document},     KindRow{"md", k_document},       KindRow{"epub", k_document},
    KindRow{"xls", k_spreadsheet},  KindRow{"xlsx", k_spreadsheet},  KindRow{"csv", k_spreadsheet},
    KindRow{"ppt", k_presentation}, KindRow{"pptx", k_presentation}, KindRow{"png", k_image},
    KindRow{"jpg", k_image},        KindRow{"jpeg", k_image},        KindRow{"gif", k_image},
    KindRow{"svg", k_image},        KindRow{"ico", k_image},         KindRow{"bmp", k_image},
    KindRow{"webp", k_image},       KindRow{"mp4", k_video},         KindRow{"mkv", k_video},
    KindRow{"mov", k_video},        KindRow{"avi", k_video},         KindRow{"wmv", k_video},
    KindRow{"mp3", k_audio},        KindRow{"wav", k_audio},         KindRow{"aac", k_audio},
    KindRow{"ogg", k_audio},        KindRow{"m4a", k_audio},         KindRow{"flac", k_audio},
    KindRow{"zip", k_archive},      KindRow{"rar", k_archive},       KindRow{"tar", k_archive},
    KindRow{"7z", k_archive},       KindRow{"gz", k_archive},        KindRow{"c", k_code},
    KindRow{"rs", k_code},          KindRow{"ts", k_code},           KindRow{"js", k_code},
    KindRow{"py", k_code},          KindRow{"css", k_code},          KindRow{"cpp", k_code},
    KindRow{"html", k_code},        KindRow{"json", k_code},         KindRow{"toml", k_code},
};

// Formats `value` with a fixed number of decimals; std::to_chars rounds the exact binary value
// (ties to even) and, unlike printf, ignores the locale, which GTK sets from the environment.
std::string fixed(double value, int decimals, std::string_view unit) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    text.append(unit);
    return text;
}

}  // namespace

std::optional<std::string_view> file_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
    return name.substr(dot + 1);
}

FileKind file_kind(std::string_view name) {
    const auto extension = file_extension(name);
    if (!extension || extension->empty() || !is_valid_utf8(*extension)) return k_file;
    const std::string lower = to_lower(*extension);
    for (const auto& row : k_kinds) {
        if (row.extension == lower) return row.kind;
    }
    return k_file;
}

FileKind folder_kind() { return k_folder; }

FileKind application_kind() { return k_application; }

std::string size_string(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t mib = kib * 1024;
    constexpr std::uint64_t gib = mib * 1024;
    if (bytes < kib) return std::to_string(bytes) + " B";
    const auto size = static_cast<double>(bytes);
    if (bytes < mib) return fixed(size / static_cast<double>(kib), 1, " KB");
    if (bytes < gib) return fixed(size / static_cast<double>(mib), 1, " MB");
    return fixed(size / static_cast<double>(gib), 2, " GB");
}

std::int32_t match_score(ResultSource source, std::string_view lower_name, std::string_view lower_query) {
    const bool application = source == ResultSource::application;
    if (lower_name.size() < lower_query.size()) return 0;
    if (lower_name == lower_query) return application ? 350 : 300;
    if (lower_name.starts_with(lower_query)) return application ? 200 : 150;
    if (lower_name.find(lower_query) != std::string_view::npos) return application ? 120 : 70;
    return 0;
}

std::int32_t launcher_bonus(std::string_view lower_name) {
    const auto extension = file_extension(lower_name);
    return extension && (*extension == "exe" || *extension == "lnk") ? 50 : 0;
}

}  // namespace zoralt
