#include <gtest/gtest.h>

#include "base/Format.h"
#include "base/Text.h"

namespace {

TEST(Cp932, KnownCharacters) {
    struct Case {
        const char* cp932;
        const char* utf8;
    } cases[] = {
        {"abc\\~", "abc\\~"},
        {"\x82\xA0\x83\x58\x83\x65\x81\x5B\x83\x57", "あステージ"},
        {"\xB1\xDF", "ｱﾟ"},              // half-width katakana
        {"\x82\x4F\x81\x60", "０～"},     // full-width digit, wave dash as Windows maps it
        {"\x95\x5C", "表"},               // second byte equals '\\'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(Cp932, BytesThatDoNotDecodeSurviveARoundTrip) {
    // A lone lead byte at the end, a lead byte with a bad trail, and unassigned bytes.
    for (std::string raw : {std::string("ab\x82"), std::string("\x82\x20z"), std::string("\xFD\xFE\xFF"),
                            std::string("\x85\x40")}) {
        std::string utf8 = Cp932ToUtf8(raw);
        EXPECT_EQ(Utf8ToCp932(utf8), raw);
    }
    EXPECT_EQ(Cp932ToUtf8("\xFF"), "\xEF\x9F\xBF");  // U+F7FF
}

TEST(Cp932, CharactersWithoutAFormBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp932("a\xC3\xA9z"), "a?z");      // é
    EXPECT_EQ(Utf8ToCp932("\xF0\x9F\x98\x80"), "?");  // emoji
    EXPECT_EQ(Utf8ToCp932("x\xC3"), "x?");            // malformed UTF-8
}

TEST(Format, ConversionsAndArguments) {
    EXPECT_EQ(FormatString("%3dfps", 7), "  7fps");
    EXPECT_EQ(FormatString("/trans%02d.rop", 3), "/trans03.rop");
    EXPECT_EQ(FormatString("%s - 全%d面 -", std::string("Std"), 20), "Std - 全20面 -");
    EXPECT_EQ(FormatString("%s: %s%s", "where", "msg", ""), "where: msg");
    EXPECT_EQ(FormatString("%08X|%-4s|%u|%%|%c", 0xBEEFu, "ab", 5u, 'z'), "0000BEEF|ab  |5|%|z");
    EXPECT_EQ(FormatString("%d and %d", 1), "1 and ");
    // A text argument that looks like a format is only ever text.
    EXPECT_EQ(FormatString("%s", "%s%n%d"), "%s%n%d");
}

}  // namespace
