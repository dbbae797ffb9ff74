// Unicode helpers, safe file replacement and JSON descriptions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

#include "platform/file_system.h"
#include "support/files.h"
#include "support/json.h"
#include "support/system_texts.h"
#include "support/temp_home.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

using testing::TempDir;

TEST(Unicode, LowerCasesWithTheDefaultMapping) {
    // The cases cover ASCII, a ß that is already lower case and stays as it is, Greek without
    // final-sigma context, a letter whose lowering grows to two code points, an invalid byte and
    // the empty string. The literal with \xFF is split so that the hex escape does not absorb the
    // following letters D, E and F.
    const std::pair<std::string, std::string> cases[] = {
        {"Report.PDF", "report.pdf"},
        {"ÄÖÜ Straße", "äöü straße"},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},            // no context: a final sigma stays σ
        {"İstanbul", "i\xCC\x87stanbul"},  // İ maps to two code points
        {"ABC\xFF"
         "DEF",
         "abc\xFF"
         "def"},  // an invalid byte is kept, the rest still folds
        {"", ""},
    };
    // The input is streamed after each expectation so that a failure names its case.
    for (const auto& [input, lowered] : cases) EXPECT_EQ(to_lower(input), lowered) << input;
}

TEST(Unicode, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space("  \t report \n"), "report");
    EXPECT_EQ(trim_white_space("\u3000\u00A0notes\u2003"), "notes");
    EXPECT_EQ(trim_white_space("\u200Bzero"), "\u200Bzero");  // a zero-width space is not white space
    // A line separator between two ASCII spaces counts as white space, so nothing is left.
    EXPECT_EQ(trim_white_space(" \u2028 "), "");
    EXPECT_EQ(trim_white_space("a b"), "a b");
}

TEST(Unicode, ValidatesUtf8) {
    EXPECT_TRUE(is_valid_utf8("plain ascii"));
    EXPECT_TRUE(is_valid_utf8("emoji 📁 and é"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(is_valid_utf8("cut \xF0\x9F\x93"));  // truncated
    // sanitize_utf8 puts U+FFFD in place of the invalid byte. The literals are split because a "b"
    // right after \xFF would be read as part of a longer hex escape.
    EXPECT_EQ(sanitize_utf8("a\xFF"
                            "b"),
              "a\uFFFD"
              "b");
}

TEST(Files, ReplaceWritesPrivatelyAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto file = dir.path() / "zor_config.json";
    // The second replacement goes over an existing file, which is the case that could leave a
    // temporary sibling behind.
    ASSERT_TRUE(replace_file(file, "first").ok());
    ASSERT_TRUE(replace_file(file, "second").ok());
    EXPECT_EQ(read_file(file), "second");
#ifndef _WIN32  // on Windows the profile folder's access list keeps it private
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the permission bits are compared: 0600 is owner read and write, with nothing for group
    // or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // The folder holds exactly one entry, the target, so no temporary file from either replacement
    // is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

#ifndef _WIN32  // the Windows tests fail the replacement their own way
TEST(Files, AWriteThatFailsHalfwayKeepsTheOldContent) {
    TempDir dir;
    const auto file = dir.path() / "zor_clipboard.json";
    ASSERT_TRUE(replace_file(file, "old").ok());
    // A file size limit makes the write fail part-way, as a full disk would (root included).
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered, to 4 bytes, so the saved limit can be put back right after
    // the call.
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto result = replace_file(file, "a much longer new content");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, SIG_DFL);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "File too large");
    // The old three bytes survive, and the one-entry count shows that no partly written temporary
    // remains beside them.
    EXPECT_EQ(read_file(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
#endif

TEST(Files, FailedReplaceIntoAMissingFolderReportsTheSystemMessage) {
    TempDir dir;
    const auto result = replace_file(dir.path() / "missing" / "file.json", "x");
    ASSERT_FALSE(result.ok());
    // The expected text comes from a helper rather than a literal, because the wording of the
    // missing-folder error is the system's own.
    EXPECT_EQ(result.error(), testing::missing_folder_text());
}

TEST(Files, CreatesOwnerOnlyFolders) {
    TempDir dir;
    const auto folder = dir.path() / "a" / "app.kelvane.zoralt";
    // The intermediate folder "a" does not exist yet, so success shows that missing parents are
    // created too.
    ASSERT_TRUE(create_private_folder(folder).ok());
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
    EXPECT_TRUE(create_private_folder(folder).ok());  // already there
}

TEST(Json, WritesCompactAndPrettyFormsWithoutLosingInvalidText) {
    Json record = Json::object();
    record["b"] = 1;
    record["a"] = "x\ny\u0001";
    EXPECT_EQ(to_compact_json(record), R"({"b":1,"a":"x\ny\u0001"})");
    EXPECT_EQ(to_pretty_json(record), "{\n  \"b\": 1,\n  \"a\": \"x\\ny\\u0001\"\n}");
    // An invalid byte is replaced with U+FFFD instead of making the serialisation fail.
    EXPECT_EQ(to_compact_json(Json("bad \xFF")), "\"bad \uFFFD\"");
    EXPECT_EQ(to_compact_json(Json(Json::array())), "[]");
}

TEST(Json, DescribesValuesForErrorTexts) {
    // Strings are quoted and integers shown in backticks, so "123" and 123 read differently in an
    // error text.
    EXPECT_EQ(describe_json_type(Json("123")), "string \"123\"");
    EXPECT_EQ(describe_json_type(Json(5)), "integer `5`");
    EXPECT_EQ(describe_json_type(Json(nullptr)), "null");
    EXPECT_EQ(describe_json_type(Json::array()), "array");
    // A long string is cut to its first 40 characters, followed by an ellipsis inside the quotes.
    EXPECT_EQ(describe_json_type(Json(std::string(1000, 'x'))), "string \"" + std::string(40, 'x') + "…\"");
}

}  // namespace
}  // namespace zoralt
