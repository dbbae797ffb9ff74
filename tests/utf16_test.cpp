// UTF-16 from and to UTF-8: the conversions every Windows call goes through.
#include <gtest/gtest.h>

#include "support/utf16.h"

namespace zoralt {
namespace {

TEST(Utf16, ConvertsEveryPlaneAndReplacesLoneSurrogates) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"report.txt", "report.txt"},
        {u"Ärger – 東京", "Ärger – 東京"},
        {u"\U0001F680 rocket", "\xF0\x9F\x9A\x80 rocket"},                     // a surrogate pair
        {std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\uFFFDb"},            // high surrogate alone
        {std::u16string{u'a', char16_t(0xDE80)}, "a\uFFFD"},                   // low surrogate alone
        {std::u16string{char16_t(0xDE80), char16_t(0xD83D)}, "\uFFFD\uFFFD"},  // a pair in the wrong order
        {std::u16string{u'x', char16_t(0xD83D)}, "x\uFFFD"},                   // high surrogate at the end
        {u"", ""},
    };
    for (const auto& [utf16, utf8] : cases) {
        EXPECT_EQ(utf16_to_utf8(utf16), utf8) << utf8;
        // Back again only where the UTF-16 was well formed.
        if (utf8.find("\uFFFD") == std::string::npos) {
            EXPECT_EQ(utf8_to_utf16(utf8), utf16) << utf8;
        }
    }
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(utf8_to_utf16("a\xFF"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate is not UTF-8
    EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x9A"), u"\uFFFD\uFFFD\uFFFD");  // cut short: each byte
}

}  // namespace
}  // namespace zoralt
