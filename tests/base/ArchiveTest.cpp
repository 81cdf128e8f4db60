/*
 * Checks the exact bytes CArchive writes for strings and integers, that it reads them back, and
 * how archives and files report failure. Strings are CP932 in the archive: the StringBytes methods
 * pass those bytes through, while ReadString and WriteString convert from and to UTF-8. The tests
 * run on memory files, where a storing archive is flushed before its bytes are looked at.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    // The list holds ints so that values like 0xFF and 'a' can be mixed without a cast at every
    // call; the narrowing happens here.
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

std::vector<uint8_t> Stored(const std::string& bytes) {
    CMemFile mem;
    CArchive ar(mem, CArchive::store);
    ar.WriteStringBytes(bytes);
    ar.Flush();
    return mem.Bytes();
}

std::string Loaded(const std::vector<uint8_t>& bytes) {
    CMemFile mem(bytes.data(), bytes.size());
    CArchive ar(mem, CArchive::load);
    return ar.ReadStringBytes();
}

// Each length picks its prefix form; every form reads back.
TEST(ArchiveString, PrefixFormsByLength) {
    // Up to 254 the length is one byte. From 255 it is 0xFF and two little-endian bytes. That form
    // stops at 65533, since 65534 would be 0xFFFE, the mark of the UTF-16 form; from there on it
    // is 0xFF, 0xFFFF and four bytes, so 70000 = 0x11170 is stored as 70 11 01 00.
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        std::string text(c.length, 'q');
        std::vector<uint8_t> stored = Stored(text);
        ASSERT_EQ(stored.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), stored.begin())) << c.length;
        EXPECT_EQ(Loaded(stored), text) << c.length;
    }
}

TEST(ArchiveString, Utf16FormIsConvertedToCp932) {
    // 0xFF 0xFFFE, then a prefix counting 2-byte characters: "Aあ" and one unmappable char.
    auto bytes = Bytes({0xFF, 0xFE, 0xFF, 0x03, 'A', 0x00, 0x42, 0x30, 0xE9, 0x00});
    // U+3042 becomes 82 A0, and U+00E9 has no CP932 form and becomes '?'. ReadString converts from
    // those bytes, so the lost character stays '?' there too.
    EXPECT_EQ(Loaded(bytes), std::string("A\x82\xA0?"));
    CMemFile mem(bytes.data(), bytes.size());
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "Aあ?");
}

TEST(ArchiveString, TextRoundTripsThroughCp932) {
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        ar.WriteString("ステージ１ - Stage 1");
        ar.Flush();
    }
    // The length counts CP932 bytes, not characters: five double-byte characters and ten single
    // bytes, 5 * 2 + 10 = 20.
    EXPECT_EQ(mem.Bytes()[0], 20);  // 7 double-byte characters and 6 single bytes
    mem.Seek(0, CByteStream::begin);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "ステージ１ - Stage 1");
}

TEST(ArchiveString, TruncatedDataIsEndOfFile) {
    // In order: text shorter than its length, a two-byte length cut after one byte, a four-byte
    // length cut after one, a UTF-16 string with one of its two characters, and no prefix at all.
    for (auto bytes : {Bytes({0x05, 'a', 'b'}), Bytes({0xFF, 0x00}), Bytes({0xFF, 0xFF, 0xFF, 1}),
                       Bytes({0xFF, 0xFE, 0xFF, 0x02, 'A', 0}), Bytes({})}) {
        try {
            Loaded(bytes);
            ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            EXPECT_FALSE(e.GetErrorMessage().empty());
        }
    }
}

TEST(Archive, IntegersAreLittleEndian) {
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        ar.WriteU16(0x1234);
        ar.WriteI32(-2);
        ar.Flush();
    }
    EXPECT_EQ(mem.Bytes(), Bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
    mem.Seek(0, CByteStream::begin);
    CArchive ar(mem, CArchive::load);
    EXPECT_EQ(ar.ReadU16(), 0x1234);
    EXPECT_EQ(ar.ReadI32(), -2);
    // The two reads used up all six bytes, so even one more byte is past the end.
    EXPECT_THROW(ar.ReadU8(), CArchiveException);
}

TEST(File, MissingFileRaisesWithPathAndReason) {
    try {
        CFile f("/nonexistent-dir/x.qvl", CFile::modeRead);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_strFileName, "/nonexistent-dir/x.qvl");
        EXPECT_NE(e.GetErrorMessage().find("/nonexistent-dir/x.qvl"), std::string::npos);
        EXPECT_NE(e.m_lOsError, 0);
    }
    EXPECT_THROW(CFile(".", CFile::modeRead), CFileException);  // a directory is not a file
}

}  // namespace
