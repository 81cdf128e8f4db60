/*
 * Checks the archive writer in two ways: against bytes spelled out by hand, and by loading its
 * output into the pattern store and decoding the patterns back to pixels. The byte tests pin down
 * the header, the entry fields, the runs and the padding. The round trip sends random images
 * through PatEntryDAR in versions 0 and 1, then compares fields, pixels and palette. The pattern
 * table outlives a single load, so the round trip empties it between versions. A last test covers
 * input that must throw.
 */
#include "plexa/DarWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "PlexaTestSupport.h"

namespace {

// The three colour bytes follow different rules, so a swapped channel or a shifted entry shows up.
// The third wraps at 256: entry 37 holds 37, 218 and 3. The fourth byte stays 0.
std::array<uint8_t, 1024> TestPalette() {
    std::array<uint8_t, 1024> pal{};
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = static_cast<uint8_t>(i);
        pal[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        pal[i * 4 + 2] = static_cast<uint8_t>(i * 7);
    }
    return pal;
}

// A key of -1 makes the image opaque, 0 to 255 makes it keyed. Adding or reordering a draw changes
// every image that follows from the same generator.
DarImage RandomImage(std::mt19937& rng, int key, const std::string& name) {
    DarImage img;
    img.name = name;
    img.width = std::uniform_int_distribution<int>(1, 40)(rng);
    img.height = std::uniform_int_distribution<int>(1, 12)(rng);
    img.key = key;
    img.hotspotX = std::uniform_int_distribution<int>(-20, 20)(rng);
    img.hotspotY = std::uniform_int_distribution<int>(-20, 20)(rng);
    // The draw below runs from 0 to 99, so a share of 0 forces no key pixel and 100 forces all of
    // them. The key can still turn up by chance among the other pixels.
    const int keyShare = std::uniform_int_distribution<int>(0, 100)(rng);
    for (int i = 0; i < img.width * img.height; ++i) {
        if (key >= 0 && std::uniform_int_distribution<int>(0, 99)(rng) < keyShare)
            img.pixels.push_back(static_cast<uint8_t>(key));
        else
            img.pixels.push_back(
                static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng)));
    }
    return img;
}

using DarWriterTest = PlexaFixture;

// The exact bytes of a tiny archive: the layout the loader reads, bottom row first, a keyed
// row split at every key pixel and padded to 4.
TEST_F(DarWriterTest, WritesTheExactLayout) {
    DarImage img;
    img.name = "ab";
    img.width = 5;
    img.height = 2;
    img.key = 9;
    img.hotspotX = -2;
    img.hotspotY = 3;
    img.pixels = {1, 9, 9, 2, 3,   // top row
                  4, 5, 6, 7, 8};  // bottom row
    // One nonzero byte at the very start marks where the palette begins in the output.
    std::array<uint8_t, 1024> pal{};
    pal[0] = 0x11;
    const std::vector<uint8_t> bytes = WriteDarArchive({img}, pal, 1);

    // Magic, version 1, a 16-bit count of 1 and the palette offset 4. With the 1024 palette bytes
    // the first entry starts at 12 + 1024 = 1036.
    std::vector<uint8_t> want = {'D', 'A', 'R', ':', '8', 1, 1, 0, 4, 0, 0, 0};
    want.insert(want.end(), pal.begin(), pal.end());
    // The pitch comes from the top row, whose two runs take 4 + 4 bytes each, 16 in all. The
    // bottom row needs only 4 + 8 = 12.
    const std::vector<uint8_t> entry = {
        22,
        0,  // header length: 14 + name field 4 + 4
        5,
        0,
        2,
        0,  // width, stored height
        16,
        0,
        9,
        0,  // pitch (the longer row), key
        0xFE,
        0xFF,
        3,
        0,  // hotspot
        2,
        0,  // visible height
        4,
        'a',
        'b',
        0,  // name field
        8,
        0,
        0,
        0,  // bits per pixel, spare
        // bottom row: no key pixel, one run of 5 padded to 8, then filler up to the pitch
        0,
        0,
        5,
        0,
        4,
        5,
        6,
        7,
        8,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        // top row: 1 | skip 2, then 2 3
        0,
        0,
        1,
        0,
        1,
        0,
        0,
        0,
        2,
        0,
        2,
        0,
        2,
        3,
        0,
        0,
    };
    want.insert(want.end(), entry.begin(), entry.end());
    EXPECT_EQ(bytes, want);
}

TEST_F(DarWriterTest, OpaqueAndKeyWithoutKeyPixelsWriteOneRunPerRow) {
    DarImage opaque;
    opaque.width = 3;
    opaque.height = 1;
    opaque.pixels = {7, 8, 9};
    DarImage keyed = opaque;
    keyed.key = 200;  // never used by a pixel
    const auto bytes = WriteDarArchive({opaque, keyed}, {}, 0);
    // A version 0 entry has an 8-byte header, and its row is 4 bytes of skip and run length plus 3
    // pixels padded to 4.
    ASSERT_EQ(bytes.size(), 1036u + 2 * (8 + 8));
    const std::vector<uint8_t> row = {0, 0, 3, 0, 7, 8, 9, 0};
    EXPECT_TRUE(std::equal(row.begin(), row.end(), bytes.begin() + 1036 + 8));
    EXPECT_EQ(bytes[1036 + 16 + 6], 200);  // the key is kept
    EXPECT_TRUE(std::equal(row.begin(), row.end(), bytes.begin() + 1036 + 16 + 8));
}

// Random images of every kind, both versions, read back by the pattern store.
TEST_F(DarWriterTest, RoundTripsThroughTheLoader) {
    // The fixed seed makes failures repeatable. The generator runs on between versions, so each
    // version gets different images.
    std::mt19937 rng(12345);
    for (int version = 0; version <= 1; ++version) {
        std::vector<DarImage> images;
        for (int i = 0; i < 30; ++i)
            images.push_back(
                RandomImage(rng, i % 3 == 0 ? -1 : (i * 37) % 256, "p" + std::to_string(i)));
        images.push_back(DarImage{"", 1, 1, 0, 0, 0, {0}});  // all key
        const auto pal = TestPalette();
        // 100 patterns are asked for but 31 exist, so slots 10 to 40 are filled.
        ASSERT_EQ(PatEntryDAR(10, 100, PAT_SOURCE_ARCHIVE, WriteDarArchive(images, pal, version)),
                  static_cast<int>(images.size()));
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "version " << version << " pattern " << i);
            const DarImage& img = images[i];
            const PatternEntry* p = PatGetEntry(10 + static_cast<int>(i));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->width, img.width);
            EXPECT_EQ(p->storedHeight, img.height);
            EXPECT_EQ(p->visibleHeight, img.height);
            EXPECT_EQ(p->key, img.key);
            EXPECT_EQ(p->bytesPerPixel, 1);
            // Version 1 keeps an empty name as an empty string, not null; version 0 stores neither
            // hotspot nor name.
            if (version == 1) {
                EXPECT_EQ(p->hotspotX, img.hotspotX);
                EXPECT_EQ(p->hotspotY, img.hotspotY);
                ASSERT_NE(p->name, nullptr);
                EXPECT_EQ(std::string(p->name), img.name);
            } else {
                EXPECT_EQ(p->hotspotX, 0);
                EXPECT_EQ(p->hotspotY, 0);
                EXPECT_EQ(p->name, nullptr);
            }
            const auto rows = DecodePattern(*p);
            for (int y = 0; y < img.height; ++y) {
                for (int x = 0; x < img.width; ++x) {
                    const int px = img.pixels[y * img.width + x];
                    // Pixels are 0 to 255, so an opaque image's key of -1 never matches one.
                    EXPECT_EQ(rows[y][x], px == img.key ? -1 : px) << "at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(0, std::memcmp(PatGetPalette(10), pal.data(), 1024));
        PatFreeAll(0);
    }
    EXPECT_TRUE(errors.empty());
}

// Each fault is repaired before the next is set, so every throw has a single cause, and the final
// call shows that the repaired image is accepted.
TEST_F(DarWriterTest, RefusesWhatTheFormatCannotHold) {
    DarImage bad;
    bad.width = 2;
    bad.height = 2;
    bad.pixels = {1, 2, 3};  // one short
    EXPECT_THROW(WriteDarArchive({bad}, {}), std::invalid_argument);
    bad.pixels.push_back(4);
    // The name field's size byte counts itself and the closing zero: 254 + 2 = 256 no longer fits
    // in a byte.
    bad.name = std::string(254, 'x');
    EXPECT_THROW(WriteDarArchive({bad}, {}), std::invalid_argument);
    bad.name.clear();
    bad.key = 256;
    EXPECT_THROW(WriteDarArchive({bad}, {}), std::invalid_argument);
    bad.key = -1;
    EXPECT_THROW(WriteDarArchive({bad}, {}, 2), std::invalid_argument);
    EXPECT_NO_THROW(WriteDarArchive({bad}, {}));
}

}  // namespace
