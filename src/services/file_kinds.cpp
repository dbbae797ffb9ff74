/*
 * Maps file names to a category label and icon through a table of lower-case extensions, formats
 * byte counts for display, and grades how well a lower-cased name matches a query. The grade
 * tables differ by result source. launcher_bonus adds to the ranking of names ending in exe or
 * lnk.
 */
#include "services/file_kinds.h"

#include <array>

#include "support/number_text.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

// These two icons are shared: the rocket by the Application kind, the page by both Document and
// File.
constexpr std::string_view kRocket = "\U0001F680";
constexpr std::string_view kPage = "\U0001F4C4";

struct KindRow {
    std::string_view extension;
    FileKind kind;
};

constexpr FileKind kApplication{"Application", kRocket};
constexpr FileKind kDocument{"Document", kPage};
constexpr FileKind kSpreadsheet{"Spreadsheet", "\U0001F4CA"};
// These two carry the emoji presentation selector, as the page shows them.
constexpr FileKind kPresentation{"Presentation", "\U0001F4FD\uFE0F"};
constexpr FileKind kImage{"Image", "\U0001F5BC\uFE0F"};
constexpr FileKind kVideo{"Video", "\U0001F3AC"};
constexpr FileKind kAudio{"Audio", "\U0001F3B5"};
constexpr FileKind kArchive{"Archive", "\U0001F4E6"};
constexpr FileKind kCode{"Code", "\U0001F4BB"};
constexpr FileKind kFile{"File", kPage};
constexpr FileKind kFolder{"Folder", "\U0001F4C1"};

// Extensions are stored lower-case and without the dot, to compare against to_lower of a name's
// extension. The table is scanned in order, so an extension listed twice would take its first
// kind.
constexpr std::array kKinds = {
    KindRow{"exe", kApplication},  KindRow{"lnk", kApplication},   KindRow{"bat", kApplication},
    KindRow{"cmd", kApplication},  KindRow{"ps1", kApplication},   KindRow{"pdf", kDocument},
    KindRow{"doc", kDocument},     KindRow{"docx", kDocument},     KindRow{"txt", kDocument},
    KindRow{"rtf", kDocument},     KindRow{"md", kDocument},       KindRow{"epub", kDocument},
    KindRow{"xls", kSpreadsheet},  KindRow{"xlsx", kSpreadsheet},  KindRow{"csv", kSpreadsheet},
    KindRow{"ppt", kPresentation}, KindRow{"pptx", kPresentation}, KindRow{"png", kImage},
    KindRow{"jpg", kImage},        KindRow{"jpeg", kImage},        KindRow{"gif", kImage},
    KindRow{"svg", kImage},        KindRow{"ico", kImage},         KindRow{"bmp", kImage},
    KindRow{"webp", kImage},       KindRow{"mp4", kVideo},         KindRow{"mkv", kVideo},
    KindRow{"mov", kVideo},        KindRow{"avi", kVideo},         KindRow{"wmv", kVideo},
    KindRow{"mp3", kAudio},        KindRow{"wav", kAudio},         KindRow{"aac", kAudio},
    KindRow{"ogg", kAudio},        KindRow{"m4a", kAudio},         KindRow{"flac", kAudio},
    KindRow{"zip", kArchive},      KindRow{"rar", kArchive},       KindRow{"tar", kArchive},
    KindRow{"7z", kArchive},       KindRow{"gz", kArchive},        KindRow{"c", kCode},
    KindRow{"rs", kCode},          KindRow{"ts", kCode},           KindRow{"js", kCode},
    KindRow{"py", kCode},          KindRow{"css", kCode},          KindRow{"cpp", kCode},
    KindRow{"html", kCode},        KindRow{"json", kCode},         KindRow{"toml", kCode},
};

}  // namespace

FileKind file_kind(std::string_view name) {
    const auto extension = file_extension(name);
    // Names with no extension, an empty one such as "file.", or an extension that is not UTF-8 all
    // get the generic File kind.
    if (!extension || extension->empty() || !is_valid_utf8(*extension)) return kFile;
    const std::string lower = to_lower(*extension);
    for (const auto& row : kKinds) {
        if (row.extension == lower) return row.kind;
    }
    return kFile;
}

FileKind folder_kind() { return kFolder; }

FileKind application_kind() { return kApplication; }

std::string size_string(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t mib = kib * 1024;
    constexpr std::uint64_t gib = mib * 1024;
    // Below 1024 the exact count is shown, as in 1023 giving "1023 B". Larger sizes are divided,
    // so 1536 gives 1.5 with " KB". There is no unit above GB, so very large sizes stay in GB with
    // two decimals.
    if (bytes < kib) return std::to_string(bytes) + " B";
    const auto size = static_cast<double>(bytes);
    if (bytes < mib) return format_fixed(size / static_cast<double>(kib), 1, " KB");
    if (bytes < gib) return format_fixed(size / static_cast<double>(mib), 1, " MB");
    return format_fixed(size / static_cast<double>(gib), 2, " GB");
}

// Neither argument is lower-cased here; the caller must pass both already lower-cased. For
// example, an application named "firefox" with the query "fire" grades 200, and the same pair from
// the file system grades 150.
std::int32_t match_score(ResultSource source, std::string_view lower_name, std::string_view lower_query) {
    struct Grades {
        std::int32_t exact, prefix, substring;
    };
    // A keyword's best stays under a file name's weakest (70): keywords only fill the list.
    static constexpr Grades kApplication{350, 200, 120};
    static constexpr Grades kFile{300, 150, 70};
    static constexpr Grades kKeyword{30, 20, 10};
    // Any source other than application and file_system falls back to the keyword grades.
    const Grades& grades = source == ResultSource::application   ? kApplication
                           : source == ResultSource::file_system ? kFile
                                                                 : kKeyword;
    // A name shorter than the query cannot contain it. An empty query is a prefix of every name,
    // so it grades non-empty names as prefix matches and an empty name as exact.
    if (lower_name.size() < lower_query.size()) return 0;
    if (lower_name == lower_query) return grades.exact;
    if (lower_name.starts_with(lower_query)) return grades.prefix;
    if (lower_name.find(lower_query) != std::string_view::npos) return grades.substring;
    return 0;
}

std::int32_t launcher_bonus(std::string_view lower_name) {
    const auto extension = file_extension(lower_name);
    // The comparison is case-sensitive, so a name passed without lower-casing, such as
    // "Setup.EXE", gets no bonus.
    return extension && (*extension == "exe" || *extension == "lnk") ? 50 : 0;
}

}  // namespace zoralt
