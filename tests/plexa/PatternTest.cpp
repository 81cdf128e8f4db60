// The pattern store: archive loading (versions, header lengths, damage), the table and its
// sources, run-time patterns, locking and re-encoding.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PlexaTestSupport.h"
#include "plexa/DarWriter.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace {

using PatternTest = PlexaFixture;

DarImage Image(int w, int h, int key, uint8_t base) {
    DarImage img;
    img.name = "img";
    img.width = w;
    img.height = h;
    img.key = key;
    for (int i = 0; i < w * h; ++i) img.pixels.push_back(static_cast<uint8_t>(base + i));
    return img;
}

std::vector<uint8_t> Archive(int count, int version = 1) {
    std::vector<DarImage> images;
    for (int i = 0; i < count; ++i)
        images.push_back(Image(3 + i % 4, 2 + i % 3, -1, static_cast<uint8_t>(i * 10)));
    return WriteDarArchive(images, {}, version);
}

// One opaque 2 x 1 row: header 2 << 16 and the two pixels, pitch 8.
std::vector<uint8_t> OpaqueRow(uint8_t a, uint8_t b) {
    return {0, 0, 2, 0, a, b, 0, 0};
}

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qv_plexa_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

TEST_F(PatternTest, EveryHeaderLengthReadsItsFields) {
    ArchiveBuilder a(1);
    ArchiveBuilder::Fields f;
    f.width = 2;
    f.storedHeight = 1;
    f.pitch = 8;
    f.hotspotX = -3;
    f.hotspotY = 5;
    f.name = "hero";
    f.bitsPerPixel = 8;
    a.Add(f, 8, OpaqueRow(1, 2));       // the base fields only
    a.Add(f, 14, OpaqueRow(1, 2));      // hotspot and visible height, no name
    a.Add(f, 16 + 5, OpaqueRow(1, 2));  // and the name (size byte 6: "hero", zero)
    f.bitsPerPixel = 16;
    a.Add(f, 6 + 18, OpaqueRow(1, 2));  // and bits per pixel
    a.Add(f, 40, OpaqueRow(1, 2));      // a longer header: the rest is skipped
    ASSERT_EQ(PatEntryDAR(0, 10, PAT_SOURCE_ARCHIVE, a.Bytes()), 5);

    const PatternEntry* p = PatGetEntry(0);
    EXPECT_EQ(p->hotspotX, 0);
    EXPECT_EQ(p->visibleHeight, 1);
    EXPECT_EQ(p->name, nullptr);
    p = PatGetEntry(1);
    EXPECT_EQ(p->hotspotX, -3);
    EXPECT_EQ(p->hotspotY, 5);
    EXPECT_EQ(p->name, nullptr);
    p = PatGetEntry(2);
    ASSERT_NE(p->name, nullptr);
    EXPECT_STREQ(p->name, "hero");
    EXPECT_EQ(p->bytesPerPixel, 1);
    p = PatGetEntry(3);
    EXPECT_EQ(p->bytesPerPixel, 2);
    p = PatGetEntry(4);
    EXPECT_EQ(p->bytesPerPixel, 2);
    EXPECT_EQ(p->rows[4], 1);  // the rows start after the whole header
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PatGetEntry(i)->key, -1);
}

TEST_F(PatternTest, VersionZeroHasNoHotspotOrName) {
    ASSERT_EQ(PatEntryDAR(0, 5, PAT_SOURCE_ARCHIVE, Archive(5, 0)), 5);
    for (int i = 0; i < 5; ++i) {
        const PatternEntry* p = PatGetEntry(i);
        EXPECT_EQ(p->hotspotX, 0);
        EXPECT_EQ(p->hotspotY, 0);
        EXPECT_EQ(p->visibleHeight, p->storedHeight);
        EXPECT_EQ(p->name, nullptr);
    }
}

TEST_F(PatternTest, RegistersAtMostWhatIsAskedAndWhatIsThere) {
    EXPECT_EQ(PatEntryDAR(0, 169, PAT_SOURCE_ARCHIVE, Archive(7)), 7);
    EXPECT_EQ(PatGetCount(), 7);
    EXPECT_EQ(PatEntryDAR(100, 3, PAT_SOURCE_ARCHIVE, Archive(7)), 3);
    EXPECT_EQ(PatGetCount(), 103);
    EXPECT_EQ(PatGetEntry(50), nullptr);  // the slots in between are empty
    EXPECT_NE(PatGetEntry(102), nullptr);
}

TEST_F(PatternTest, RegisteringOverPatternsFreesThemFirst) {
    ASSERT_EQ(PatAlloc(2, 4, 4, 9, -1), 2);
    ASSERT_EQ(PatEntryDAR(0, 5, PAT_SOURCE_ARCHIVE, Archive(5)), 5);
    EXPECT_EQ(PatGetEntry(2)->source, PatGetEntry(0)->source);
    EXPECT_NE(PatGetEntry(2)->source, 0);
}

TEST_F(PatternTest, HeaderOnlyQueryOfAFile) {
    const std::string path = WriteTemp("query.dar", Archive(9));
    EXPECT_EQ(PatEntryDARFile(-1, 0, path), 9);
    EXPECT_EQ(PatGetCount(), 0);  // nothing registered
    EXPECT_EQ(PatEntryDARFile(-1, 0, path + ".missing"), -1);
    const std::string bad = WriteTemp("bad.dar", {'D', 'A', 'R', ':', '9', 0, 1, 0});
    EXPECT_EQ(PatEntryDARFile(-1, 0, bad), -1);
    const std::string shortFile = WriteTemp("short.dar", {'D', 'A', 'R', ':', '8', 0, 1});
    EXPECT_EQ(PatEntryDARFile(-1, 0, shortFile), -1);
    EXPECT_TRUE(errors.empty());
    std::filesystem::remove(path);
    std::filesystem::remove(bad);
    std::filesystem::remove(shortFile);
}

TEST_F(PatternTest, LoadsAFileAndReportsFileFaults) {
    const std::string path = WriteTemp("load.dar", Archive(4));
    EXPECT_EQ(PatEntryDARFile(10, 169, path), 4);
    EXPECT_NE(PatGetEntry(13), nullptr);

    EXPECT_EQ(PatEntryDARFile(0, 1, "/nonexistent/dir/bmps.dar"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "/nonexistent/dir/bmps.dar -> 2: ファイルのオープンに失敗しました");

    // Too many asked for: the count is cut at the table's end.
    errors.clear();
    EXPECT_EQ(PatEntryDARFile(2046, 4, path), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "PatEntryDARFile: "
              "登録パターンが多すぎます\n(上記をアプリケーションの作者に正確にお伝えください)");
    errors.clear();
    EXPECT_EQ(PatEntryDARFile(2048, 4, path), 0);
    EXPECT_EQ(errors.size(), 1u);
    std::filesystem::remove(path);
}

TEST_F(PatternTest, UnknownVersionIsReported) {
    auto bytes = Archive(2);
    bytes[5] = 2;
    EXPECT_EQ(PatEntryDAR(0, 2, PAT_SOURCE_ARCHIVE, bytes), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "PatEntryDAR...: "
              "DARが未知のバージョンです。新しいPlexaを入手してください\n("
              "上記をアプリケーションの作者に正確にお伝えください)");
    ASSERT_EQ(debugLines.size(), 1u);  // the box's text also goes to the debug output
    EXPECT_EQ(debugLines[0], errors[0] + "\n");
}

// A damaged archive registers nothing and reads nothing outside its bytes (the sanitizer build
// checks the latter).
TEST_F(PatternTest, DamagedArchivesRegisterNothing) {
    const auto good = Archive(3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"bad magic", good});
    cases.back().bytes[4] = '7';
    cases.push_back({"no patterns", good});
    cases.back().bytes[6] = cases.back().bytes[7] = 0;
    cases.push_back({"palette offset not 4", good});
    cases.back().bytes[8] = 8;
    cases.push_back(
        {"cut inside the palette", std::vector<uint8_t>(good.begin(), good.begin() + 600)});
    cases.push_back(
        {"last entry's rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"more entries counted than there are", good});
    cases.back().bytes[6] = 4;
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(2, 1, 8, -1);
        a.Add(f, 7, OpaqueRow(1, 2));  // header shorter than its base fields
        cases.push_back({"header length below 8", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(2, 1, 8, -1);
        auto header = ArchiveBuilder::Header(f, 20);
        header[14] = 30;  // name field longer than the header
        a.Add(header, OpaqueRow(1, 2));
        cases.push_back({"name past its header", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(2, 1, 8, -1);
        f.name = "abc";
        auto header = ArchiveBuilder::Header(f, 20);
        header[18] = 'x';  // the terminating zero overwritten
        header[14] = 5;
        a.Add(header, OpaqueRow(1, 2));
        cases.push_back({"name without its zero", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(4, 1, 8, 5);
        a.Add(f, 14, {0, 0, 9, 0, 1, 2, 3, 4});  // a run of 9 in a row of 4
        cases.push_back({"run past its row", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(4, 1, 8, 5);
        a.Add(f, 14, {1, 0, 2, 0, 1, 2, 0, 0});  // 1 + 2 columns of 4, then the row ends
        cases.push_back({"runs short of the width", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(3, 1, 8, -1);
        a.Add(f, 14, {1, 0, 2, 0, 1, 2, 0, 0});  // opaque, but with a skip
        cases.push_back({"opaque row that is not one run", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(2, 1, 8, -1);
        f.visibleHeight = 2;
        a.Add(f, 14, OpaqueRow(1, 2));
        cases.push_back({"visible height above the stored one", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(-2, 1, 8, -1);
        a.Add(f, 14, OpaqueRow(1, 2));
        cases.push_back({"negative width", a.Bytes()});
    }
    {
        ArchiveBuilder a(1);
        auto f = ArchiveBuilder::Make(4, 1, 8, 5);
        f.bitsPerPixel = 9;  // still one byte per pixel when drawn
        a.Add(f, 6 + 18, {0, 0, 9, 0, 1, 2, 3, 4});
        cases.push_back({"bad run under another bit count", a.Bytes()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PatEntryDAR(0, 10, PAT_SOURCE_ARCHIVE, c.bytes), 0);
        EXPECT_EQ(PatGetCount(), 0);
    }
    // The good archive still loads after all that.
    EXPECT_EQ(PatEntryDAR(0, 10, PAT_SOURCE_ARCHIVE, good), 3);
}

TEST_F(PatternTest, TheThirtySecondArchiveFails) {
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(PatEntryDAR(i, 1, PAT_SOURCE_ARCHIVE, Archive(1)), 1) << i;
    EXPECT_EQ(PatEntryDAR(40, 1, PAT_SOURCE_ARCHIVE, Archive(1)), 0);
    EXPECT_EQ(PatGetCount(), 31);  // the slot raised for it is dropped again
    // Freeing one archive's only pattern frees its source for the next.
    PatFree(5);
    EXPECT_EQ(PatEntryDAR(40, 1, PAT_SOURCE_ARCHIVE, Archive(1)), 1);
    EXPECT_EQ(PatGetEntry(40)->source, PatGetEntry(4)->source + 1);
}

TEST_F(PatternTest, AllocAppendsAndFreeingTheLastLowersTheCount) {
    ASSERT_EQ(PatEntryDAR(0, 3, PAT_SOURCE_ARCHIVE, Archive(3)), 3);
    EXPECT_EQ(PatAlloc(-1, 5, 5, 0, -1), 3);
    EXPECT_EQ(PatAlloc(10, 5, 5, 0, -1), 10);
    EXPECT_EQ(PatAlloc(-1, 5, 5, 0, 7), 11);
    EXPECT_EQ(PatGetCount(), 12);
    PatFree(3);
    PatFree(11);
    EXPECT_EQ(PatGetCount(), 11);
    PatFree(10);  // the empty slots below it go too
    EXPECT_EQ(PatGetCount(), 3);
    PatFreeAll(1);
    EXPECT_EQ(PatGetCount(), 1);
    PatFreeAll(-5);
    EXPECT_EQ(PatGetCount(), 0);
    EXPECT_EQ(PatAlloc(2048, 5, 5, 0, -1), -1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PatternTest, AllocTakesThePaletteOfTheHighestPattern) {
    auto bytes = Archive(2);
    bytes[12 + 4 * 7] = 77;  // blue of colour 7
    ASSERT_EQ(PatEntryDAR(0, 2, PAT_SOURCE_ARCHIVE, bytes), 2);
    ASSERT_EQ(PatAlloc(5, 3, 3, 0, -1), 5);
    EXPECT_EQ(PatGetPalette(5)[7].rgbBlue, 77);
    // Replacing the pattern that lends the palette: the colours survive its freeing.
    ASSERT_EQ(PatAlloc(5, 3, 3, 0, 4), 5);
    EXPECT_EQ(PatGetPalette(5)[7].rgbBlue, 77);
    RGBQUAD own[256] = {};
    own[7].rgbBlue = 12;
    PlexaView view;
    ASSERT_EQ(PatAlloc2(&view, 6, 3, 3, own, 0, -1), 6);
    EXPECT_EQ(PatGetPalette(6)[7].rgbBlue, 12);
}

TEST_F(PatternTest, AllocRefusesSizesItCannotStore) {
    EXPECT_EQ(PatAlloc(0, 0, 5, 0, -1), -1);
    EXPECT_EQ(PatAlloc(0, 5, 65536, 0, -1), -1);
    EXPECT_EQ(PatAlloc(0, -3, 5, 0, -1), -1);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "PatAlloc2 0x5: メモリ不足です");
    EXPECT_EQ(errors[1], "PatAlloc2 5x65536: メモリ不足です");
    EXPECT_EQ(PatGetCount(), 0);
}

// A keyed pattern edited through its view is encoded again at unlock, splitting runs on the
// key; one without any key pixel is written as one run per row but keeps its key.
TEST_F(PatternTest, KeyedPatternsAreEncodedAtUnlock) {
    PlexaView view;
    ASSERT_EQ(PatAlloc2(&view, 0, 6, 2, nullptr, 3, 9), 0);
    EXPECT_EQ(PatGetEntry(0)->rows, nullptr);  // nothing to draw until unlocked
    PatFillRect(view, RECT{1, 0, 3, 1}, 9);    // top row: 3 9 9 3 3 3
    ASSERT_EQ(PatUnlock(view, 0), 1);
    const PatternEntry* p = PatGetEntry(0);
    EXPECT_EQ(p->key, 9);
    auto rows = DecodePattern(*p);
    EXPECT_EQ(rows[0], (DecodedRow{3, -1, -1, 3, 3, 3}));
    EXPECT_EQ(rows[1], (DecodedRow{3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(p->pitch, 16);  // 4 + 4 for "3", then 4 + 4 for "3 3 3"

    ASSERT_EQ(PatLock(&view, 0), 1);
    PatFillRect(view, RECT{0, 0, 6, 2}, 1);
    ASSERT_EQ(PatUnlock(view, 0), 1);
    p = PatGetEntry(0);
    EXPECT_EQ(p->key, 9);
    EXPECT_EQ(p->pitch, 12);  // one run per row
    EXPECT_EQ(DecodePattern(*p)[1], (DecodedRow{1, 1, 1, 1, 1, 1}));

    PlexaView other = view;
    other.bits += 1;
    EXPECT_EQ(PatUnlock(other, 0), 0);
    EXPECT_EQ(PatUnlock(view, 7), 0);
    EXPECT_EQ(PatLock(&view, 7), 0);
}

// An opaque pattern's view points straight into its rows; drawing sees edits at once.
TEST_F(PatternTest, OpaquePatternsAreEditedInPlace) {
    PlexaView view;
    ASSERT_EQ(PatAlloc2(&view, 0, 5, 3, nullptr, 4, -1), 0);
    PatFillRect(view, RECT{-5, 1, 2, 9}, 8);  // cut to the pattern
    const auto rows = DecodePattern(*PatGetEntry(0));
    EXPECT_EQ(rows[0], (DecodedRow{4, 4, 4, 4, 4}));
    EXPECT_EQ(rows[1], (DecodedRow{8, 8, 4, 4, 4}));
    EXPECT_EQ(rows[2], (DecodedRow{8, 8, 4, 4, 4}));
    EXPECT_EQ(PatFillRect(view, RECT{5, 0, 9, 3}, 8), 0);
    EXPECT_EQ(PatUnlock(view, 0), 1);
}

// Locking a keyed archive pattern decodes it; unlocking moves it to the run-time source, and
// the archive goes when its last pattern has left it.
TEST_F(PatternTest, EditingAnArchivePatternMovesItOffTheArchive) {
    DarImage a = Image(4, 3, 200, 10), b = Image(2, 2, 200, 50);
    a.name = "first";
    a.hotspotX = 1;
    a.hotspotY = 2;
    a.pixels[5] = 200;
    b.pixels[0] = 200;
    ASSERT_EQ(PatEntryDAR(0, 2, PAT_SOURCE_ARCHIVE, WriteDarArchive({a, b}, {})), 2);
    const int archive = PatGetEntry(0)->source;
    ASSERT_NE(archive, 0);

    PlexaView view;
    ASSERT_EQ(PatLock(&view, 0), 1);
    ASSERT_EQ(view.width, 4);
    ASSERT_EQ(view.height, 3);
    // The decoded pixels, top row first, with the key where the pattern is transparent.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(view.bits[view.firstRowOffset + y * view.rowStep + x], a.pixels[y * 4 + x])
                << x << "," << y;
    view.bits[view.firstRowOffset + 2 * view.rowStep + 3] = 200;
    ASSERT_EQ(PatUnlock(view, 0), 1);
    const PatternEntry* p = PatGetEntry(0);
    EXPECT_EQ(p->source, 0);
    EXPECT_STREQ(p->name, "first");
    EXPECT_EQ(p->hotspotX, 1);
    EXPECT_EQ(DecodePattern(*p)[2], (DecodedRow{18, 19, 20, -1}));
    EXPECT_EQ(PatGetEntry(1)->source, archive);

    ASSERT_EQ(PatLock(&view, 1), 1);
    ASSERT_EQ(PatUnlock(view, 1), 1);
    EXPECT_EQ(PatGetEntry(1)->source, 0);
    EXPECT_EQ(DecodePattern(*PatGetEntry(1))[0], (DecodedRow{-1, 51}));
    // The archive's source slot is free again.
    ASSERT_EQ(PatEntryDAR(5, 1, PAT_SOURCE_ARCHIVE, Archive(1)), 1);
    EXPECT_EQ(PatGetEntry(5)->source, archive);
    EXPECT_STREQ(PatGetEntry(0)->name, "first");
}

}  // namespace
