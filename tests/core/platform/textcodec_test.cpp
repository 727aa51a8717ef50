#include "platform/textcodec.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(TextCodec, Utf8Validity) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"中文 and ü", true},
        {"\xF0\x9F\x98\x80", true},   // outside the basic plane
        {"\xD6\xD0\xCE\xC4", false},  // "中文" in GBK
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE4\xB8", false},          // cut short
        {"\x80", false},              // stray continuation byte
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(isValidUtf8(text), valid) << text;
}

TEST(TextCodec, GbkConversion) {
    EXPECT_EQ(gbkToUtf8("\xBE\xCD\xD0\xF7 Ready"), "就绪 Ready");
    // A lead byte without its trail byte, at the end and in the middle, becomes U+FFFD.
    EXPECT_EQ(gbkToUtf8("A\xD6"), "A\xEF\xBF\xBD");
    EXPECT_TRUE(isValidUtf8(gbkToUtf8("\xFF\xD6\xD0\x80\x81")));
    EXPECT_EQ(utf8OrGbkToUtf8("中文"), "中文");
    EXPECT_EQ(utf8OrGbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
}

TEST(TextCodec, CutsOnlyAtCharacterBoundaries) {
    const std::string s = "ab中文";  // 2 + 3 + 3 bytes
    const std::pair<std::size_t, std::string> prefixes[] = {
        {0, ""}, {2, "ab"}, {3, "ab"}, {4, "ab"}, {5, "ab中"}, {7, "ab中"}, {8, s}, {100, s}};
    for (const auto& [bytes, want] : prefixes) EXPECT_EQ(utf8Prefix(s, bytes), want) << bytes;

    EXPECT_EQ(utf8FirstChars(s, 3), "ab中");
    EXPECT_EQ(utf8FirstChars(s, 0), "");
    EXPECT_EQ(utf8FirstChars(s, 10), s);
}

}  // namespace
}  // namespace pv
