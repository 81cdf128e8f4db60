#include "plexa/Rop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "PlexaTestSupport.h"
#include "RopTestSupport.h"

namespace {

using RopTest = PlexaFixture;

struct Table {
    uint8_t* t = CreateRop();
    ~Table() { DeleteRop(t); }
    uint8_t at(int s, int d) const { return t[s * 256 + d]; }
};

TEST_F(RopTest, FixedRows) {
    Table table;
    ASSERT_NE(table.t, nullptr);
    for (int s = 0; s < 256; s += 51)
        for (int d = 0; d < 256; d += 17) ASSERT_EQ(table.at(s, d), s);  // RopInit: opaque
    TransparentRop(table.t, 3);
    VisibleRop(table.t, 3 + 256);  // the same row
    TransparentRop(table.t, 4);
    for (int d = 0; d < 256; ++d) {
        EXPECT_EQ(table.at(3, d), 3);
        EXPECT_EQ(table.at(4, d), d);
        EXPECT_EQ(table.at(5, d), 5);
    }
}

// Alpha 0 and 100 give exactly the transparent and the opaque rows; the row numbers wrap at
// 256 and an empty range does nothing.
TEST_F(RopTest, TranslucentEnds) {
    const Palette pal = GameLikePalette();
    Table table;
    TranslucentRop(pal.data(), table.t, 256 + 10, 256 + 12, 0);
    for (int d = 0; d < 256; ++d) {
        EXPECT_EQ(table.at(9, d), 9);
        EXPECT_EQ(table.at(10, d), d);
        EXPECT_EQ(table.at(12, d), d);
        EXPECT_EQ(table.at(13, d), 13);
    }
    TranslucentRop(pal.data(), table.t, 10, 11, 100);
    for (int d = 0; d < 256; ++d) {
        EXPECT_EQ(table.at(10, d), 10);
        EXPECT_EQ(table.at(11, d), 11);
        EXPECT_EQ(table.at(12, d), d);
    }
    TranslucentRop(pal.data(), table.t, 200, 100, 50);  // last < first
    for (int s = 100; s <= 200; ++s) ASSERT_EQ(table.at(s, 0), s);
}

// On a grey ramp every blend exists exactly, so each entry is the blend's own grey (except
// where that grey is one of the four entries never matched).
TEST_F(RopTest, TranslucentBlendsOnAGreyRamp) {
    const Palette pal = GreyPalette();
    Table table;
    for (int alpha : {14, 50, 85}) {
        TranslucentRop(pal.data(), table.t, 0, 255, alpha);
        for (int s = 0; s < 256; s += 5) {
            for (int d = 0; d < 256; d += 3) {
                const int grey = d + (s - d) * alpha / 100;
                if (grey == 8 || grey == 9 || grey == 246 || grey == 247) continue;
                ASSERT_EQ(table.at(s, d), grey) << "alpha " << alpha << " s " << s << " d " << d;
            }
        }
    }
}

TEST_F(RopTest, ColourMaps) {
    const Palette pal = GreyPalette();
    uint8_t map[256];
    TblIdentity(map);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(map[i], i);

    // Brightness 0..100 of each grey, placed on the ramp from entry 0 to entry 255; entries
    // outside the range keep their values.
    std::fill(std::begin(map), std::end(map), uint8_t{1});
    TblGrayScale(pal.data(), map, 100, 255, 0, 255);
    EXPECT_EQ(map[99], 1);
    EXPECT_EQ(map[128], 127);  // level 50
    EXPECT_EQ(map[200], 198);  // level 78
    EXPECT_EQ(map[255], 255);  // level 100

    // Halfway to black, truncating toward zero: an odd grey keeps the larger half.
    TblFade(map, pal.data(), pal.data(), 0, 50);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[5], 3);
    EXPECT_EQ(map[200], 100);
    EXPECT_EQ(map[255], 128);
    // Toward a colour given as 0x00RRGGBB.
    TblFade(map, pal.data(), pal.data(), 0x00FFFFFF, 50);
    EXPECT_EQ(map[0], 127);
    EXPECT_EQ(map[100], 177);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RopTest, MissingTablesAndMapsAreReported) {
    const Palette pal = GreyPalette();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"RopInit", [] { RopInit(nullptr); }},
        {"TransparentRop", [] { TransparentRop(nullptr, 0); }},
        {"VisibleRop", [] { VisibleRop(nullptr, 0); }},
        {"TranslucentRop", [&] { TranslucentRop(pal.data(), nullptr, 0, 255, 50); }},
        {"DeleteRop", [] { DeleteRop(nullptr); }},
        {"WriteRopToFile", [] { EXPECT_FALSE(WriteRopToFile(nullptr, "/tmp/never")); }},
    };
    for (const auto& [name, call] : calls) {
        errors.clear();
        call();
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_NO_ROP, name));
    }
    errors.clear();
    TblGrayScale(pal.data(), nullptr, 0, 255, 0, 255);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_HANDLE, "TblGrayScale"));
}

TEST_F(RopTest, WriteRopToFile) {
    Table table;
    TransparentRop(table.t, 7);
    const std::string path = TempDataHome::root + "written.rop";
    ASSERT_TRUE(WriteRopToFile(table.t, path));
    std::vector<uint8_t> bytes(kRopTableSize + 1);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), static_cast<size_t>(kRopTableSize));
    std::fclose(f);
    EXPECT_EQ(0, std::memcmp(bytes.data(), table.t, kRopTableSize));
    EXPECT_TRUE(errors.empty());

    // A file that cannot be created: error -4 with its path.
    const std::string bad = TempDataHome::root + "no/such/folder/trans01.rop";
    EXPECT_FALSE(WriteRopToFile(table.t, bad));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_FILE_OPEN, bad));
}

}  // namespace
