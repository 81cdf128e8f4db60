// Pack files, the "YPK1" scrambling and the kit's file reader that falls back on packs.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/YanePack.h"
#include "base/Exceptions.h"
#include "base/Stream.h"
#include "headless/TempFolder.h"
#include "support/AudioFixtures.h"

using audiotest::WriteFile;
using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A pack assembled by hand, so the reader meets layouts our writer never makes.
struct RawEntry {
    std::string name;  // copied into the 32-byte field, at most 32 bytes, no terminator added
    uint32_t offset;
    uint32_t size;
};
// Lays a pack out as the 8 magic bytes, the entry count in 4 little-endian bytes, 40 bytes for
// each entry (name 32, offset 4, size 4) and then the tail. Offsets count from the start of the
// pack, so the data begins at 12 + 40 * entries: 52 for one, 92 for two, 132 for three. The count
// is given apart from the entries so that a test can make the two disagree.
std::vector<uint8_t> RawPack(uint32_t count, const std::vector<RawEntry>& entries,
                             const std::string& tail) {
    std::vector<uint8_t> p(kYanePackMagic, kYanePackMagic + 8);
    audiotest::PutLE(p, count, 4);
    for (const RawEntry& e : entries) {
        std::vector<uint8_t> name(32, 0);
        // Shorter names keep the zeros behind them; a name of 32 characters leaves no zero in the
        // field.
        std::memcpy(name.data(), e.name.data(), std::min<size_t>(32, e.name.size()));
        p.insert(p.end(), name.begin(), name.end());
        audiotest::PutLE(p, e.offset, 4);
        audiotest::PutLE(p, e.size, 4);
    }
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}

// Opens the pack afresh for each lookup. When nothing is found, *found keeps what it held before,
// so check the result before the text.
bool Find(const std::vector<uint8_t>& pack, const std::string& name, std::string* found) {
    CMemFile f(pack.data(), pack.size());
    std::vector<uint8_t> data;
    if (!FindInYanePack(f, name, &data)) return false;
    found->assign(data.begin(), data.end());
    return true;
}

}  // namespace

TEST(Scramble, StoresEachByteHalvesSwappedXorKeyBehindTheMarker) {
    std::vector<uint8_t> plain(256);
    for (int i = 0; i < 256; ++i) plain[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> s = Scramble(plain);
    ASSERT_EQ(s.size(), 260u);
    EXPECT_EQ(std::string(s.begin(), s.begin() + 4), "YPK1");
    for (int i = 0; i < 256; ++i) {
        // The shift is done in int, so the cast has to drop the upper bits: 0x12 gives 0x120 |
        // 0x01 = 0x121, cut to 0x21.
        uint8_t swapped = static_cast<uint8_t>((i << 4) | (i >> 4));
        EXPECT_EQ(s[4 + i], swapped ^ kScrambleKey) << i;
    }
    EXPECT_EQ(Descramble(s), plain);
}

// 'H' is 0x48, swapped 0x84, and 'i' is 0x69, swapped 0x96; xor with the key makes them 0x23 and
// 0x31. The test above compares with kScrambleKey itself and would still pass if the key changed,
// but these literal bytes would not.
TEST(Scramble, ShippedFilesKeepTheirKey) {
    // Packs already made must still read: the stored form of "Hi" is fixed for good.
    EXPECT_EQ(Scramble(Bytes("Hi")), (std::vector<uint8_t>{'Y', 'P', 'K', '1', 0x23, 0x31}));
}

// The marker counts only when all four bytes are there in the right case; anything else is taken
// as plain data. The marker alone is the scrambled form of no data, so it gives an empty result.
TEST(Scramble, DataWithoutTheWholeMarkerPassesUnchanged) {
    for (std::string s : {"", "Y", "YPK", "YPK0abc", "ypk1abc", "RIFF....WAVE"})
        EXPECT_EQ(Descramble(Bytes(s)), Bytes(s)) << s;
    EXPECT_TRUE(Descramble(Bytes("YPK1")).empty());
}

TEST(YanePackWriter, LaysOutHeaderDirectoryAndDataInOrder) {
    std::vector<uint8_t> p = BuildYanePack({{"a.wav", Bytes("xyz")}, {"B.mid", Bytes("")}});
    // The header and two entries take 12 + 2 * 40 = 92 bytes. "xyz" fills 92 to 94, so the empty
    // second file gets offset 95, the very end of the pack, with size 0.
    std::vector<uint8_t> expected = RawPack(2, {{"a.wav", 92, 3}, {"B.mid", 95, 0}}, "xyz");
    EXPECT_EQ(p, expected);
}

TEST(YanePackWriter, RefusesNamesTheReaderCouldNotFindAgain) {
    std::string longest(kYanePackMaxNameLength, 'n');
    EXPECT_NO_THROW(BuildYanePack({{longest, {}}}));
    // Lookups ignore case and stop at the first match, so the second of two names differing only
    // in case could never be reached. The kit's reader looks up the bare file name, so a name
    // holding either separator would not be asked for.
    for (const Files& bad : std::vector<Files>{
             {{longest + "n", {}}},
             {{"", {}}},
             {{"data/Miss.wav", {}}},
             {{"data\\Miss.wav", {}}},
             {{"Miss.wav", {}}, {"MISS.WAV", {}}},
         })
        EXPECT_THROW(BuildYanePack(bad), CException) << bad.back().first;
}

TEST(YanePackReader, FindsTheFirstEntryWhoseNameMatchesIgnoringCase) {
    // Two entries match "Miss.wav" ignoring case. They differ in content and size, so "mm" shows
    // that the earlier one was taken. The last two lookups show that neither a shorter nor a
    // longer name counts as a match.
    std::vector<uint8_t> p =
        RawPack(3, {{"Other.wav", 132, 1}, {"MISS.WAV", 133, 2}, {"miss.wav", 135, 1}},
                "o"
                "mm"
                "x");
    std::string data;
    ASSERT_TRUE(Find(p, "Miss.wav", &data));
    EXPECT_EQ(data, "mm");
    ASSERT_TRUE(Find(p, "OTHER.wav", &data));
    EXPECT_EQ(data, "o");
    EXPECT_FALSE(Find(p, "Miss", &data));
    EXPECT_FALSE(Find(p, "Miss.wav.bak", &data));
}

TEST(YanePackReader, DamagedPacksHoldNothing) {
    std::string data;
    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
    };
    std::vector<uint8_t> good = RawPack(1, {{"a", 52, 2}}, "ok");
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'Y';
    // The good pack is 54 bytes long. Cut at 10 it ends inside the count, cut at 40 inside the
    // entry. Size 3 at offset 52 ends at 55, one byte too far. 0xFFFFFFF0 + 0x20 is 0x10 in 32
    // bits, so an end computed in 32 bits would look valid. In the last pack the search for "a"
    // would have to go on past the one real entry.
    std::vector<Case> cases = {
        {"empty file", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"wrong magic", wrongMagic},
        {"directory cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"data past the end", RawPack(1, {{"a", 52, 3}}, "ok")},
        {"offset past the end", RawPack(1, {{"a", 4000, 0}}, "")},
        {"offset and size wrap around", RawPack(1, {{"a", 0xFFFFFFF0u, 0x20}}, "ok")},
        {"count far beyond the directory", RawPack(0xFFFFFFFFu, {{"b", 52, 2}}, "ok")},
    };
    for (const Case& c : cases) EXPECT_FALSE(Find(c.pack, "a", &data)) << c.what;
    // The undamaged pack does give its file, so the refusals above come from the damage and not
    // from the base layout.
    ASSERT_TRUE(Find(good, "a", &data));
    EXPECT_EQ(data, "ok");
}

// The name has no zero behind it. The next byte in the pack is the low byte of offset 52, which is
// the character '4', so a reader that ran past the field would get a longer name.
TEST(YanePackReader, ANameFillingTheWholeFieldEndsWithIt) {
    std::string full(32, 'f');
    std::vector<uint8_t> p = RawPack(1, {{full, 52, 1}}, "!");
    std::string data;
    EXPECT_TRUE(Find(p, full, &data));
    std::vector<YanePackEntry> entries;
    CMemFile f(p.data(), p.size());
    ASSERT_TRUE(ReadYanePackDirectory(f, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, full);
}

TEST(YanePackReader, ReadsBackWhatTheWriterWrote) {
    Files files = {
        {"Miss.wav", Bytes("miss")}, {"Gold.wav", Scramble(Bytes("gold"))}, {"Empty.wav", {}}};
    std::vector<uint8_t> p = BuildYanePack(files);
    // One open file serves the directory read and all the lookups, so neither function may count
    // on the position the other left behind.
    CMemFile f(p.data(), p.size());
    std::vector<YanePackEntry> entries;
    ASSERT_TRUE(ReadYanePackDirectory(f, &entries));
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(entries[i].name, files[i].first);
        EXPECT_EQ(entries[i].size, files[i].second.size());
        std::vector<uint8_t> data;
        ASSERT_TRUE(FindInYanePack(f, files[i].first, &data));
        // "Gold.wav" comes back still scrambled: the pack functions store and return bytes as they
        // are, and LoadKitFile is what unscrambles.
        EXPECT_EQ(data, files[i].second);
    }
}

class KitFileReader : public ::testing::Test {
protected:
    std::string Load(const std::string& path) {
        std::vector<uint8_t> data;
        // The marker text keeps a file that was not found apart from one that is empty.
        if (!LoadKitFile(path, &data)) return "<missing>";
        return std::string(data.begin(), data.end());
    }
    CTempFolder dir{"qv-audio"};
};

TEST_F(KitFileReader, PrefersTheFileItself) {
    WriteFile(dir.Path() + "data/Miss.wav", Bytes("loose"));
    WriteFile(dir.Path() + "data.dat", BuildYanePack({{"Miss.wav", Bytes("packed")}}));
    EXPECT_EQ(Load(dir.Path() + "data/Miss.wav"), "loose");
}

TEST_F(KitFileReader, FallsBackOnThePackNamedAfterTheFolder) {
    // "data/Miss.wav" is looked up as the entry "Miss.wav" of "data.dat", the folder's name with
    // .dat added, beside where the folder would be.
    WriteFile(dir.Path() + "data.dat", BuildYanePack({{"MISS.WAV", Bytes("packed")}}));
    EXPECT_EQ(Load(dir.Path() + "data/Miss.wav"), "packed");
    // The folder itself need not exist, and the separator may be a backslash.
    EXPECT_EQ(Load(dir.Path() + "data\\miss.wav"), "packed");
    EXPECT_EQ(Load(dir.Path() + "data/Gold.wav"), "<missing>");
    EXPECT_EQ(Load(dir.Path() + "other/Miss.wav"), "<missing>");
}

TEST_F(KitFileReader, UnscramblesLooseAndPackedFiles) {
    WriteFile(dir.Path() + "data/Loose.wav", Scramble(Bytes("RIFF loose")));
    WriteFile(dir.Path() + "data.dat",
              BuildYanePack({{"Packed.wav", Scramble(Bytes("RIFF packed"))},
                             {"Plain.wav", Bytes("RIFF plain")}}));
    EXPECT_EQ(Load(dir.Path() + "data/Loose.wav"), "RIFF loose");
    EXPECT_EQ(Load(dir.Path() + "data/Packed.wav"), "RIFF packed");
    EXPECT_EQ(Load(dir.Path() + "data/Plain.wav"), "RIFF plain");
}

// On Linux a directory can be opened for reading, so a successful open does not prove there is a
// file. The loader has to tell the difference and go on to the pack.
TEST_F(KitFileReader, AFolderInPlaceOfTheFileIsNotTheFile) {
    std::filesystem::create_directories(dir.Path() + "data/Miss.wav");
    WriteFile(dir.Path() + "data.dat", BuildYanePack({{"Miss.wav", Bytes("packed")}}));
    EXPECT_EQ(Load(dir.Path() + "data/Miss.wav"), "packed");
}

TEST_F(KitFileReader, ABrokenPackIsNoPack) {
    // Seven bytes are fewer than the 8-byte magic. The broken pack gives the plain "not found"
    // result, not an exception.
    WriteFile(dir.Path() + "data.dat", Bytes("yanepac"));
    EXPECT_EQ(Load(dir.Path() + "data/Miss.wav"), "<missing>");
    // A path without a folder part has no folder to name a pack after.
    EXPECT_EQ(Load("Miss.wav"), "<missing>");
}
