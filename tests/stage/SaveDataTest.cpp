/*
 * Pins down how a player's progress is stored, from the cipher up to the text of the save file. A
 * record of three 32-bit words, the set's CRC and the furthest and current stage, is enciphered
 * into 24 hex digits and kept in the [SaveData] section under a key spelled from that CRC. The
 * SaveFile tests attach a CSaveData to a path and a set's bytes, which must come before Write or
 * Read, and then save, read and damage the file. The last test checks the INI text editing by
 * itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "StageFixtures.h"
#include "base/Paths.h"
#include "stage/Profile.h"
#include "stage/SaveData.h"

namespace {

std::vector<uint8_t> Record(uint32_t crc, uint32_t furthest, uint32_t current) {
    return fixtures::Bytes().U32(crc).U32(furthest).U32(current).v;
}

// These digits are what every build writes for these records; a change to any cipher
// constant shows here first, and would orphan every save file in existence.
TEST(SaveCipher, RecordsEncipherToFixedDigits) {
    struct Case {
        uint32_t crc, furthest, current;
        const char* digits;
    } cases[] = {
        {0x2A, 3, 1, "6091BAD7415091F0EED3C8F6"},
        {0, 0, 0, "EAC96D41A87CEC141A859E8C"},
        {0xDEADBEEF, 7, 7, "E73D8A4708BC096979F37B22"},
    };
    for (const auto& c : cases) {
        auto record = Record(c.crc, c.furthest, c.current);
        EXPECT_EQ(savecipher::Encipher(record.data(), record.size()), c.digits);
        uint8_t back[12];
        ASSERT_TRUE(savecipher::Decipher(c.digits, back, sizeof back));
        EXPECT_EQ(std::vector<uint8_t>(back, back + 12), record);
    }
    // A stage replaced by some other bijection would still pass the inverse tests below, so three
    // single stages have their exact results fixed too.
    EXPECT_EQ(savecipher::RunStage(1, 0), 0x677655C6u);
    EXPECT_EQ(savecipher::RunStage(3, 12345), 0xDF8397A9u);
    EXPECT_EQ(savecipher::RunStage(5, 0xFFFFFFFF), 0xAED2E93Fu);
}

// Each stage has an exact inverse in both directions: over random words, and over the
// values at the edge of each radix's digit range, where the permutation stops applying.
TEST(SaveCipher, EveryStageIsABijection) {
    // Neighbours such as 3486784400 and 3486784401 sit on the two sides of a limit. A range check
    // that is off by one would treat one of them wrongly, which random words would hardly ever
    // reveal.
    const uint32_t edges[] = {0,           1,           3486784400u, 3486784401u, 2357947690u,
                              2357947691u, 4097152080u, 4097152081u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::mt19937 rng(1234);
    for (int s = 1; s <= 6; ++s) {
        for (uint32_t x : edges) {
            EXPECT_EQ(savecipher::RunStageInverse(s, savecipher::RunStage(s, x)), x) << s;
            EXPECT_EQ(savecipher::RunStage(s, savecipher::RunStageInverse(s, x)), x) << s;
        }
        for (int i = 0; i < 50000; ++i) {
            uint32_t x = rng();
            ASSERT_EQ(savecipher::RunStageInverse(s, savecipher::RunStage(s, x)), x)
                << s << " " << x;
            ASSERT_EQ(savecipher::RunStage(s, savecipher::RunStageInverse(s, x)), x)
                << s << " " << x;
        }
    }
    // A stage that maps many values onto a few would show up as collisions on a dense block.
    for (int s = 1; s <= 6; ++s) {
        std::vector<uint32_t> images;
        for (uint32_t x = 0; x < 65536; ++x) images.push_back(savecipher::RunStage(s, x));
        // Sorting puts equal images side by side, so adjacent_find returns end() only if all 65536
        // are different.
        std::sort(images.begin(), images.end());
        EXPECT_EQ(std::adjacent_find(images.begin(), images.end()), images.end()) << s;
    }
}

TEST(SaveCipher, DecipheringInvertsEncipheringOverManyWords) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 20000; ++trial) {
        // The length is 4 to 24 bytes in whole words, so no padding is added and the text is
        // exactly twice as long: rng() % 6 == 2 gives 12 bytes and 24 digits.
        std::vector<uint8_t> bytes(4 * (1 + rng() % 6));
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        std::string text = savecipher::Encipher(bytes.data(), bytes.size());
        ASSERT_EQ(text.size(), bytes.size() * 2);
        std::vector<uint8_t> back(bytes.size());
        ASSERT_TRUE(savecipher::Decipher(text, back.data(), back.size()));
        ASSERT_EQ(back, bytes);
    }
}

TEST(SaveCipher, BadTextsFailAndOnlyTheAskedBytesAreCopied) {
    uint8_t out[12];
    EXPECT_FALSE(savecipher::Decipher("6091BAD7415091F0EED3C8F", out, 12));  // 23 digits
    EXPECT_FALSE(savecipher::Decipher("6091BAD7415091F0EED3C8FG", out, 12));
    EXPECT_TRUE(savecipher::Decipher("6091bad7415091f0eed3c8f6", out, 12));
    EXPECT_EQ(out[0], 0x2A);
    // Only 4 of the 12 deciphered bytes are asked for. The fifth byte of this record is 3, the low
    // byte of the furthest stage, so a copy that ran on would change few[4] from 9 to 3.
    uint8_t few[5] = {9, 9, 9, 9, 9};
    ASSERT_TRUE(savecipher::Decipher("6091BAD7415091F0EED3C8F6", few, 4));
    EXPECT_EQ(few[0], 0x2A);
    EXPECT_EQ(few[4], 9);
    // Padding: a record not a multiple of 4 bytes is padded with zeros.
    uint8_t three[3] = {1, 2, 3};
    EXPECT_EQ(savecipher::Encipher(three, 3).size(), 8u);
}

class SaveFile : public ::testing::Test {
protected:
    CTempFolder dir{"qv-stage"};
    std::string path = dir.File("std.sav");
    std::vector<uint8_t> set = {1, 2, 3, 4, 5};

    CSaveData Attached(const std::vector<uint8_t>& bytes) {
        CSaveData save;
        save.Attach(path, bytes.data(), bytes.size());
        return save;
    }
    std::optional<std::string> Value(const CSaveData& save) {
        return ReadProfileString(path, "SaveData", save.GetKey());
    }
};

TEST_F(SaveFile, KeyIsTheCrcLowestByteFirst) {
    // Find a set whose CRC is known: the key spells the CRC's bytes in little-endian order.
    CSaveData save = Attached(set);
    uint32_t crc = save.GetCrc();
    char expect[9];
    // A CRC of 0x12345678 gives 78563412: the lowest byte is printed first, each as two capital
    // digits, which with the closing zero fills the 9 chars.
    std::snprintf(expect, sizeof expect, "%02X%02X%02X%02X", crc & 0xFF, (crc >> 8) & 0xFF,
                  (crc >> 16) & 0xFF, crc >> 24);
    EXPECT_EQ(save.GetKey(), expect);
}

TEST_F(SaveFile, TheSameRecordTwiceGivesTheSameDigits) {
    CSaveData save = Attached(set);
    ASSERT_TRUE(save.Write(3, 2));
    auto first = Value(save);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 24u);
    EXPECT_EQ(first->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_TRUE(save.Write(3, 2));
    EXPECT_EQ(Value(save), first);
    int furthest = -1, current = -1;
    ASSERT_TRUE(save.Read(furthest, current));
    EXPECT_EQ(furthest, 3);
    EXPECT_EQ(current, 2);
}

TEST_F(SaveFile, AChangedSetGetsANewKeyAndTheOldRecordStays) {
    CSaveData old = Attached(set);
    ASSERT_TRUE(old.Write(4, 4));
    auto changed = set;
    changed[2] ^= 1;
    CSaveData now = Attached(changed);
    EXPECT_NE(now.GetKey(), old.GetKey());
    int f = -1, c = -1;
    EXPECT_FALSE(now.Read(f, c));
    EXPECT_EQ(f, -1);
    ASSERT_TRUE(now.Write(1, 1));
    EXPECT_TRUE(old.Read(f, c));
    EXPECT_EQ(f, 4);
}

TEST_F(SaveFile, LowerCaseDigitsAreRead) {
    CSaveData save = Attached(set);
    ASSERT_TRUE(save.Write(5, 3));
    std::string text = fixtures::ReadText(path);
    // [SaveData] becomes [Savedata] here as well, so the section name must also be found whatever
    // its case.
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
    // Lower-case the key too: keys match without regard to case.
    fixtures::WriteFile(path, text);
    int f = 0, c = 0;
    ASSERT_TRUE(save.Read(f, c));
    EXPECT_EQ(f, 5);
    EXPECT_EQ(c, 3);
}

TEST_F(SaveFile, BadRecordsAreNotRead) {
    CSaveData save = Attached(set);
    CSaveData other = Attached({9, 9});
    // This record is well formed and deciphers without error. Only the CRC inside it is foreign,
    // so Read has to compare that with its own set's CRC even though the key matched.
    auto foreign = Record(other.GetCrc(), 1, 1);
    std::string key = save.GetKey();
    struct Case {
        const char* what;
        std::string value;
    } cases[] = {
        {"too short", "0123"},
        {"too long", std::string(25, 'A')},
        {"not hex", "ZZ91BAD7415091F0EED3C8F6"},
        {"another set's record", savecipher::Encipher(foreign.data(), foreign.size())},
    };
    for (const auto& c : cases) {
        fixtures::WriteFile(path, "[SaveData]\n" + key + "=" + c.value + "\n");
        int f = -7, cur = -7;
        EXPECT_FALSE(save.Read(f, cur)) << c.what;
        EXPECT_EQ(f, -7) << c.what;
        EXPECT_EQ(cur, -7) << c.what;
    }
    std::filesystem::remove(path);
    int f = 0, cur = 0;
    EXPECT_FALSE(save.Read(f, cur));
}

TEST_F(SaveFile, WriteWithoutAPathWritesNothing) {
    CSaveData save;
    EXPECT_FALSE(save.Write(2, 2));
    int f = 0, c = 0;
    EXPECT_FALSE(save.Read(f, c));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(SaveFile, WritingKeepsEverythingElseInTheFileByteForByte) {
    CSaveData save = Attached(set);
    // The section is spelled [savedata], lines end in CRLF and the last line has no end at all.
    // The new record must go into this section, not a second one, and nothing else may be tidied.
    std::string before =
        "; my notes\r\n[Other]\r\nkey = value with  spaces \r\n\r\n[savedata]\r\nAAAAAAAA=1\r\n"
        "\r\n[Tail]\r\nx=1";
    fixtures::WriteFile(path, before);
    ASSERT_TRUE(save.Write(2, 1));
    std::string after = fixtures::ReadText(path);
    std::string added = save.GetKey() + "=" + *Value(save) + "\r\n";
    std::string expect = before;
    // The 12 is the length of AAAAAAAA=1 with its CRLF, so the new line is expected right after
    // the section's last entry and before the blank line that follows it.
    expect.insert(expect.find("AAAAAAAA=1\r\n") + 12, added);
    EXPECT_EQ(after, expect);

    // Rewriting the record changes only its own line.
    ASSERT_TRUE(save.Write(3, 3));
    std::string again = fixtures::ReadText(path);
    // Any record enciphers to 24 digits, so replacing one by another leaves the file's length as
    // it was.
    EXPECT_EQ(again.size(), after.size());
    EXPECT_EQ(again.substr(0, expect.find(save.GetKey())),
              after.substr(0, expect.find(save.GetKey())));
    EXPECT_EQ(again.substr(again.find("\r\n\r\n[Tail]")),
              after.substr(after.find("\r\n\r\n[Tail]")));
}

TEST_F(SaveFile, AFailedWriteKeepsTheRecordsAlreadySaved) {
    CSaveData save = Attached(set);
    ASSERT_TRUE(save.Write(2, 2));
    std::string before = fixtures::ReadText(path);
    // Permission bits do not hold back root, so these two refusals can only be tested as another
    // user.
    if (geteuid() != 0) {
        // A read-only save file stays as it is.
        chmod(path.c_str(), 0444);
        // Renaming a new file over an old one needs write permission on the folder alone, so the
        // mode of the save file has to be honoured separately.
        EXPECT_FALSE(save.Write(6, 6));
        EXPECT_EQ(fixtures::ReadText(path), before);
        chmod(path.c_str(), 0644);
        // A folder we may not write into: no temporary file, no change.
        chmod(dir.Path().c_str(), 0555);
        EXPECT_FALSE(save.Write(6, 6));
        chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(fixtures::ReadText(path), before);
    }
    // Nothing is left behind beside the save file.
    ASSERT_TRUE(save.Write(7, 7));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(Profile, GetAndSetFollowTheIniRules) {
    CProfileText p("[A]\nk=1\n[B]\n  Key  =  \"quoted value\"  \nk=2\n[b]\nk=3\n");
    EXPECT_EQ(p.GetString("a", "K"), "1");
    // Blanks around the key and the value are dropped, and so are the quotes; names match without
    // regard to case.
    EXPECT_EQ(p.GetString("B", "key"), "quoted value");
    EXPECT_EQ(p.GetString("B", "k"), "2");  // the first section of a name counts
    EXPECT_FALSE(p.GetString("C", "k"));
    EXPECT_FALSE(p.GetString("A", "missing"));

    p.SetString("b", "k", "9");
    EXPECT_EQ(p.Text(), "[A]\nk=1\n[B]\n  Key  =  \"quoted value\"  \nk=9\n[b]\nk=3\n");
    // A new key goes to the end of its section, before the next header, and a missing section is
    // added at the end of the text.
    p.SetString("A", "new", "x");
    EXPECT_EQ(p.Text(), "[A]\nk=1\nnew=x\n[B]\n  Key  =  \"quoted value\"  \nk=9\n[b]\nk=3\n");
    p.SetString("C", "z", "0");
    EXPECT_EQ(p.GetString("C", "z"), "0");
    EXPECT_EQ(p.Text().substr(p.Text().size() - 8), "[C]\nz=0\n");

    CProfileText noEnd("[S]\na=1");
    // The last line has no line end, so it must get one before the new entry; otherwise the text
    // would read a=1b=2.
    noEnd.SetString("S", "b", "2");
    EXPECT_EQ(noEnd.Text(), "[S]\na=1\nb=2\n");
    CProfileText loneCr("[S]\na=1\r");
    loneCr.SetString("S", "b", "2");
    EXPECT_EQ(loneCr.GetString("S", "b"), "2");
    EXPECT_EQ(loneCr.GetString("S", "a"), "1");
    CProfileText empty;
    empty.SetString("SaveData", "K", "V");
    EXPECT_EQ(empty.Text(), "[SaveData]\nK=V\n");
}

}  // namespace
