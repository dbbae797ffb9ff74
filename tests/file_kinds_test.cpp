/*
 * Table-driven checks of the file-kind helpers. file_kind maps a name's last extension, in any
 * letter case, to a category and an icon; file_extension finds that extension; size_string picks a
 * unit and rounding; match_score grades a name against a query by result source; launcher_bonus
 * rewards launchable extensions. Each loop uses SCOPED_TRACE or a streamed name, so a failure
 * shows which row broke.
 */
#include "services/file_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zoralt {
namespace {

// The rows cover every category plus the fallbacks. An unknown extension, no extension, an empty
// extension, a dot-only start and invalid bytes all give File with the page icon. Only the last
// extension counts, so .part wins over .mp4.
TEST(FileKinds, KindFollowsTheExtensionInAnyLetterCase) {
    // Icons spelled as bytes: the Presentation and Image icons carry U+FE0F (seven bytes).
    const std::string rocket = "\xF0\x9F\x9A\x80";
    const std::string page = "\xF0\x9F\x93\x84";
    struct Case {
        const char* name;
        const char* category;
        std::string icon;
    };
    const Case cases[] = {
        {"Setup.EXE", "Application", rocket},
        {"run.ps1", "Application", rocket},
        {"Home.lnk", "Application", rocket},
        {"Report.PDF", "Document", page},
        {"notes.md", "Document", page},
        {"budget.xlsx", "Spreadsheet", "\xF0\x9F\x93\x8A"},
        {"deck.pptx", "Presentation", "\xF0\x9F\x93\xBD\xEF\xB8\x8F"},
        {"photo.JPEG", "Image", "\xF0\x9F\x96\xBC\xEF\xB8\x8F"},
        {"clip.mkv", "Video", "\xF0\x9F\x8E\xAC"},
        {"clip.M\xE2\x84\xAAV", "Video", "\xF0\x9F\x8E\xAC"},  // KELVIN SIGN lower-cases to k
        {"song.flac", "Audio", "\xF0\x9F\x8E\xB5"},
        {"archive.tar.gz", "Archive", "\xF0\x9F\x93\xA6"},
        {"main.c", "Code", "\xF0\x9F\x92\xBB"},
        {"Cargo.TOML", "Code", "\xF0\x9F\x92\xBB"},
        {"notes", "File", page},
        {"movie.mp4.part", "File", page},
        {".pdf", "File", page},  // a leading dot starts no extension
        {"trailing.", "File", page},
        {"odd.\xFF", "File", page},  // not valid UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileKind kind = file_kind(c.name);
        EXPECT_EQ(kind.category, c.category);
        EXPECT_EQ(kind.icon, c.icon);
    }
    // Folders and applications have kinds of their own, not reached through a name.
    EXPECT_EQ(folder_kind().category, "Folder");
    EXPECT_EQ(folder_kind().icon, "\xF0\x9F\x93\x81");
    EXPECT_EQ(application_kind().category, "Application");
    EXPECT_EQ(application_kind().icon, rocket);
}

// An empty optional means there is no extension; an empty string means the name ends in a dot. The
// extension keeps its letter case, e.g. PDF.
TEST(FileKinds, ExtensionIsAfterTheLastDotThatDoesNotStartTheName) {
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"archive.tar.gz", "gz"}, {"Report.PDF", "PDF"},        {"a.", ""},           {".a.b", "b"},
        {"noext", std::nullopt},  {".gitignore", std::nullopt}, {"..", std::nullopt}, {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(file_extension(name), extension) << name;
    }
}

// The rows fix the rules. Below 1024 bytes the count is exact; KB and MB get one decimal and GB
// gets two. There is no larger unit, so 2^40 bytes reads 1024.00 GB. 1048575 bytes is 1023.999 KB,
// which rounds up to 1024.0 KB while still below the MB threshold.
TEST(FileKinds, SizeUnitFollowsTheByteCountAndDecimalsRoundToEven) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.2 KB"},  // 1.25: a tie, to even
        {1792, "1.8 KB"},  // 1.75: a tie, to even
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {3355443200, "3.12 GB"},  // 3.125: a tie, to even
        {1099511627776, "1024.00 GB"},
        {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(size_string(bytes), text) << bytes;
    }
}

// Each source grades the same three tiers: the name equals the query, the name starts with it, or
// the query appears later in the name. A query that is longer than the name, or absent from it,
// scores 0 for every source.
TEST(FileKinds, ScoresGradeExactPrefixAndSubstringMatches) {
    struct Case {
        const char* name;
        const char* query;
        std::int32_t application;
        std::int32_t file;
        std::int32_t keyword;  // below every name's score, of applications and files alike
    };
    const Case cases[] = {
        {"notes", "notes", 350, 300, 30},    {"setup wizard", "setup", 200, 150, 20},
        {"old setup", "setup", 120, 70, 10}, {"setup", "setups", 0, 0, 0},
        {"report", "pdf", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_score(ResultSource::application, c.name, c.query), c.application);
        EXPECT_EQ(match_score(ResultSource::file_system, c.name, c.query), c.file);
        EXPECT_EQ(match_score(ResultSource::application_keyword, c.name, c.query), c.keyword);
    }
}

// Only .exe and .lnk as the last extension earn 50. A bare word, a name that only starts with a
// dot, and a further extension after .exe earn nothing.
TEST(FileKinds, LaunchableExtensionsEarnTheBonus) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"setup.exe", 50}, {"home.lnk", 50}, {"run.bat", 0}, {"exe", 0}, {".exe", 0}, {"setup.exe.txt", 0},
    };
    for (const auto& [name, bonus] : cases) {
        EXPECT_EQ(launcher_bonus(name), bonus) << name;
    }
}

}  // namespace
}  // namespace zoralt
