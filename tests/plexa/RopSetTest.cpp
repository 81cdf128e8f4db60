#include "base/Crc32.h"
#include "plexa/RopSet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "PlexaTestSupport.h"
#include "RopTestSupport.h"
#include "plexa/Rop.h"
#include "support/ReplaceSteps.h"

namespace fs = std::filesystem;

namespace {

// The whole test program works in a private user data folder.
::testing::Environment* const kDataHome = ::testing::AddGlobalTestEnvironment(new TempDataHome);

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class RopSetTest : public PlexaFixture {
protected:
    void SetUp() override {
        PlexaFixture::SetUp();
        dir = fs::path(TempDataHome::root) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name() / "rop";
        fs::remove_all(dir.parent_path());
    }

    // Builds into set, recording the progress lines.
    void Build(RopSet& set, const Palette& pal) {
        progress.clear();
        set.Build(pal.data(), dir.string() + "/",
                  [this](const std::string& t) { progress.push_back(t); });
    }

    static std::vector<std::string> Steps(std::initializer_list<int> ks) {
        std::vector<std::string> out;
        for (int k : ks) out.push_back("ROP作成中..." + std::to_string(k) + "/6");
        return out;
    }

    fs::path dir;
    std::vector<std::string> progress;
    const Palette palette = GameLikePalette();
};

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Crc(const uint8_t* bytes, size_t n) {
    return Crc32(bytes, n);
}

std::string TableName(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "trans%02d.rop", k);
    return name;
}

std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
    return names;
}

bool SameTables(const RopSet& a, const RopSet& b) {
    for (int k = 0; k < 8; ++k)
        if (std::memcmp(a.tables[k], b.tables[k], kRopTableSize) != 0) return false;
    return std::memcmp(a.grayscale, b.grayscale, 256) == 0 &&
           std::memcmp(a.halfDark, b.halfDark, 256) == 0;
}

TEST_F(RopSetTest, CacheFolderIsInTheUserDataDirectory) {
    EXPECT_EQ(RopCacheDirectory(), TempDataHome::root + "quillorvane/rop/");
}

// A first build computes all six tables, writes the key and the tables; the next one takes
// them from the cache and gives the same tables and maps.
TEST_F(RopSetTest, BuildsThenLoadsFromTheCache) {
    RopSet first;
    Build(first, palette);
    EXPECT_EQ(progress, Steps({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(errors.empty());

    // The key: 1000, 8, the palette, and each table's CRC-32.
    const std::vector<uint8_t> key = ReadBytes(dir / "keyfile.dat");
    ASSERT_EQ(key.size(), 1032u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(key.begin(), key.begin() + 8),
              (std::vector<uint8_t>{0xE8, 0x03, 0, 0, 8, 0, 0, 0}));
    EXPECT_EQ(0, std::memcmp(key.data() + 8, palette.data(), 1024));
    for (int k = 1; k <= 6; ++k) {
        const std::vector<uint8_t> file = ReadBytes(dir / TableName(k));
        ASSERT_EQ(file.size(), static_cast<size_t>(kRopTableSize)) << k;
        EXPECT_EQ(0, std::memcmp(file.data(), first.tables[k], kRopTableSize)) << k;
        EXPECT_EQ(Le32(key.data() + 1032 + 4 * (k - 1)), Crc(file.data(), file.size())) << k;
    }
    EXPECT_EQ(FileNames(dir).size(), 7u) << "nothing but the key and the six tables";

    RopSet second;
    Build(second, palette);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(SameTables(first, second));
    EXPECT_TRUE(errors.empty());
}

// Table 0 never changes the target, table 7 copies the source; the maps hold the grey and
// the half-dark colour of every entry.
TEST_F(RopSetTest, FixedTablesAndMaps) {
    RopSet set;
    Build(set, palette);
    for (int s = 0; s < 256; ++s) {
        for (int t = 0; t < 256; ++t) {
            ASSERT_EQ(set.tables[0][s * 256 + t], t);
            ASSERT_EQ(set.tables[7][s * 256 + t], s);
        }
    }
    uint8_t grey[256], dark[256];
    TblGrayScale(palette.data(), grey, 0, 255, 0, 255);
    TblFade(dark, palette.data(), palette.data(), 0, 50);
    EXPECT_EQ(0, std::memcmp(grey, set.grayscale, 256));
    EXPECT_EQ(0, std::memcmp(dark, set.halfDark, 256));
    EXPECT_EQ(set.grayscale[0], 0);
    EXPECT_EQ(set.grayscale[255], 255);
    // The tables between blend by their seventh: table 1 over black keeps little of white.
    const int whiteOverBlack = set.tables[1][255 * 256 + 0];
    EXPECT_LT(palette[whiteOverBlack].rgbRed, 64);
    EXPECT_GT(palette[set.tables[6][255 * 256 + 0]].rgbRed, 192);
}

// Each rule that makes the cache invalid: what is recomputed, and the cache rewritten.
TEST_F(RopSetTest, InvalidCacheIsRebuilt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::vector<std::string> recomputed;
    };
    const std::vector<Case> cases = {
        {"a key for another palette",
         [this](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key[8 + 4 * 77 + 1] ^= 1;  // green of entry 77
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"another first value",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key[0] = 0xE9;  // 1001
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"another table count",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key[4] = 7;
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"a key of random bytes",
         [](const fs::path& d) {
             std::mt19937 rng(5);
             std::vector<uint8_t> key(1056);
             for (auto& b : key) b = static_cast<uint8_t>(rng());
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"a key with huge and negative numbers",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             for (int i = 0; i < 8; ++i) key[i] = 0xFF;  // 4294967295 and -1
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"a key without the checksums",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key.resize(1032);
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"a table of the right size with other content",
         [](const fs::path& d) {
             std::vector<uint8_t> t = ReadBytes(d / "trans05.rop");
             t[40000] ^= 0x10;
             WriteBytes(d / "trans05.rop", t);
         },
         Steps({5})},
        {"a table of random bytes",
         [](const fs::path& d) {
             std::mt19937 rng(6);
             std::vector<uint8_t> t(kRopTableSize);
             for (auto& b : t) b = static_cast<uint8_t>(rng());
             WriteBytes(d / "trans01.rop", t);
         },
         Steps({1})},
        {"a damaged checksum",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key[1032 + 4 * 1] ^= 0x01;  // table 2's
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({2})},
        {"an empty table", [](const fs::path& d) { WriteBytes(d / "trans04.rop", {}); },
         Steps({4})},
        {"a short key",
         [](const fs::path& d) {
             std::vector<uint8_t> key = ReadBytes(d / "keyfile.dat");
             key.pop_back();
             WriteBytes(d / "keyfile.dat", key);
         },
         Steps({1, 2, 3, 4, 5, 6})},
        {"no key", [](const fs::path& d) { fs::remove(d / "keyfile.dat"); },
         Steps({1, 2, 3, 4, 5, 6})},
        {"a short table",
         [](const fs::path& d) {
             std::vector<uint8_t> t = ReadBytes(d / "trans03.rop");
             t.resize(kRopTableSize - 1);
             WriteBytes(d / "trans03.rop", t);
         },
         Steps({3})},
        {"a missing table", [](const fs::path& d) { fs::remove(d / "trans06.rop"); }, Steps({6})},
    };
    RopSet reference;
    Build(reference, palette);
    for (const auto& c : cases) {
        c.spoil(dir);
        RopSet set;
        Build(set, palette);
        EXPECT_EQ(progress, c.recomputed) << c.what;
        EXPECT_TRUE(SameTables(reference, set)) << c.what;
        // Rewritten: the next build loads everything.
        RopSet again;
        Build(again, palette);
        EXPECT_TRUE(progress.empty()) << c.what;
        EXPECT_TRUE(SameTables(reference, again)) << c.what;
    }
    // A longer table file is fine: only its first 65536 bytes count.
    std::vector<uint8_t> t = ReadBytes(dir / "trans02.rop");
    t.push_back(0);
    WriteBytes(dir / "trans02.rop", t);
    RopSet longer;
    Build(longer, palette);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(RopSetTest, AnotherPaletteReplacesTheCache) {
    RopSet a;
    Build(a, palette);
    const Palette grey = GreyPalette();
    RopSet b;
    Build(b, grey);
    EXPECT_EQ(progress, Steps({1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(SameTables(a, b));
    const std::vector<uint8_t> key = ReadBytes(dir / "keyfile.dat");
    ASSERT_EQ(key.size(), 1056u);
    EXPECT_EQ(0, std::memcmp(key.data() + 8, grey.data(), 1024));
    EXPECT_EQ(0, std::memcmp(ReadBytes(dir / "trans04.rop").data(), b.tables[4], kRopTableSize));
}

// A folder that cannot hold the cache: one error -4 with the path that failed, no key, and
// the same tables as a build that could write.
TEST_F(RopSetTest, UnwritableFolderReportsOnceAndGoesOn) {
    RopSet reference;
    Build(reference, palette);
    errors.clear();

    fs::create_directories(dir.parent_path());
    const fs::path blocker = dir.parent_path() / "file";
    WriteBytes(blocker, {1, 2, 3});
    const fs::path bad = blocker / "rop";  // under a plain file: can never be created
    RopSet set;
    progress.clear();
    set.Build(palette.data(), bad.string() + "/",
              [this](const std::string& t) { progress.push_back(t); });
    EXPECT_EQ(progress, Steps({1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_FILE_OPEN, (bad / "trans01.rop").string()));
    EXPECT_TRUE(SameTables(reference, set));
}

// A table that cannot be written keeps the key from being written, so that the old file in
// its place is never taken for this palette's table.
TEST_F(RopSetTest, NoKeyWhileATableIsNotOnDisk) {
    RopSet reference;
    Build(reference, palette);
    fs::remove(dir / "keyfile.dat");
    fs::remove(dir / "trans04.rop");
    fs::create_directory(dir / "trans04.rop");  // a folder where the file should go
    RopSet set;
    Build(set, palette);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_FILE_OPEN, (dir / "trans04.rop").string()));
    EXPECT_FALSE(fs::exists(dir / "keyfile.dat"));
    EXPECT_TRUE(SameTables(reference, set));
}

// A full disk or a folder that refuses new files: one error -4, the computed tables all the
// same, and no file left behind, whole or in part.
TEST_F(RopSetTest, AFullDiskOrReadOnlyFolderReportsOnceAndLeavesNothing) {
    RopSet reference;
    Build(reference, palette);
    const struct {
        const char* what;
        ReplaceStep step;
        int err;
    } cases[] = {{"full disk", ReplaceStep::HalfWritten, ENOSPC},
                 {"read-only folder", ReplaceStep::Created, EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        errors.clear();
        RopSet set;
        {
            replacetest::FailingWrites failing(c.step, c.err);
            Build(set, palette);
        }
        EXPECT_EQ(progress, Steps({1, 2, 3, 4, 5, 6}));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_FILE_OPEN, (dir / "trans01.rop").string()));
        EXPECT_TRUE(FileNames(dir).empty());
        EXPECT_TRUE(SameTables(reference, set));
    }
}

// A build killed at any point of writing a table or the key leaves each file as it was or as
// it should be, never cut short and never gone; the next build mends whatever is still wrong.
TEST_F(RopSetTest, ABuildKilledAtAnyPointLeavesWholeFiles) {
    RopSet reference;
    Build(reference, palette);
    const std::vector<uint8_t> goodKey = ReadBytes(dir / "keyfile.dat");
    const std::vector<uint8_t> goodTable = ReadBytes(dir / "trans06.rop");
    // Table 6 of the right size but the wrong content, and a key whose checksum for it is
    // wrong as well: the build computes table 6 and writes both files.
    const std::vector<uint8_t> badTable(kRopTableSize, 0);
    std::vector<uint8_t> badKey = goodKey;
    badKey[1032 + 4 * 5] ^= 0x5A;
    for (const char* file : {"/trans06.rop", "/keyfile.dat"}) {
        for (ReplaceStep step : replacetest::kAllSteps) {
            SCOPED_TRACE(std::string(file) + " " + replacetest::StepName(step));
            WriteBytes(dir / "trans06.rop", badTable);
            WriteBytes(dir / "keyfile.dat", badKey);
            ASSERT_TRUE(replacetest::KilledAt(step, file, [&] {
                RopSet set;
                set.Build(palette.data(), dir.string() + "/", {});
            }));
            const std::vector<uint8_t> table = ReadBytes(dir / "trans06.rop");
            const std::vector<uint8_t> key = ReadBytes(dir / "keyfile.dat");
            EXPECT_TRUE(table == badTable || table == goodTable);
            EXPECT_TRUE(key == badKey || key == goodKey);
            const bool tableDone =
                std::string(file) == "/keyfile.dat" || step == ReplaceStep::Renamed;
            EXPECT_EQ(table == goodTable, tableDone);
            for (int k = 1; k <= 5; ++k)
                EXPECT_EQ(0, std::memcmp(ReadBytes(dir / TableName(k)).data(), reference.tables[k],
                                         kRopTableSize));
        }
    }
    RopSet mended;
    Build(mended, palette);
    EXPECT_TRUE(SameTables(reference, mended));
    EXPECT_EQ(ReadBytes(dir / "keyfile.dat"), goodKey);
}

// The temporary files of killed writes go at the next build, once they are old enough that no
// write can still be under way; anything else in the folder stays.
TEST_F(RopSetTest, TheNextBuildClearsTheFolderOfKilledWrites) {
    RopSet first;
    Build(first, palette);
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 600, 0}};
    for (const char* name : {".trans03.rop.Zx81Qa", ".keyfile.dat.0a0B0c", "notes.txt"}) {
        WriteBytes(dir / name, {1, 2, 3});
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
    }
    WriteBytes(dir / ".trans04.rop.Zx81Qb", {1});  // just now: perhaps still being written
    RopSet second;
    Build(second, palette);
    EXPECT_TRUE(progress.empty());
    std::set<std::string> expected = {"keyfile.dat", "notes.txt", ".trans04.rop.Zx81Qb"};
    for (int k = 1; k <= 6; ++k) expected.insert(TableName(k));
    EXPECT_EQ(FileNames(dir), expected);
}

TEST(RopSetSelect, OpacityPicksATable) {
    RopSet set;
    const std::vector<std::pair<double, int>> cases = {
        {-1.0, 0},  {-0.01, 0}, {0.0, 0}, {0.124, 0}, {0.125, 1}, {0.5, 4},    {0.874, 6},
        {0.875, 7}, {0.99, 7},  {1.0, 7}, {5.0, 7},   {1e300, 7}, {-1e300, 0}, {std::nan(""), 0},
    };
    for (const auto& [opacity, index] : cases)
        EXPECT_EQ(set.Select(opacity), &set.tables[index]) << opacity;
}

TEST(RopSetLifetime, StartsWithIdentityMapsAndFreesOnce) {
    RopSet set;
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(set.grayscale[i], i);
        ASSERT_EQ(set.halfDark[i], i);
    }
    for (auto* t : set.tables) ASSERT_NE(t, nullptr);
    set.Free();
    for (auto* t : set.tables) EXPECT_EQ(t, nullptr);
}  // the destructor finds nothing left to free

}  // namespace
