// darc's own parts: manifest and palette parsing, the rasterise-and-quantise step, and the
// archive reader, which must refuse damaged archives without reading outside them.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "Compile.h"
#include "DarFile.h"
#include "DarcTestSupport.h"
#include "Manifest.h"
#include "Palette.h"
#include "Raster.h"
#include "plexa/DarWriter.h"

namespace {

// Entry i is the grey (i, i, i), so the index expected for a grey colour can be read straight from
// its value.
std::string GrayPaletteText() {
    std::string t = "GIMP Palette\nName: test\n# comment\n";
    for (int i = 0; i < 256; ++i)
        t += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\tg\n";
    return t;
}

TEST(Palette, ReadsAGimpPaletteAndRefusesOtherText) {
    darc::Palette p = darc::ParseGimpPalette(GrayPaletteText(), "test.gpl");
    EXPECT_EQ(p[0], (darc::Rgb{0, 0, 0}));
    EXPECT_EQ(p[200], (darc::Rgb{200, 200, 200}));
    // The two conversions must undo each other exactly for all the entries.
    auto bgr = darc::ToBgr0(p);
    EXPECT_EQ(darc::FromBgr0(bgr.data()), p);

    std::string missingOne = GrayPaletteText();
    // The last entry is the only place with this text, and erase without a length removes
    // everything after it as well, so 255 entries remain.
    missingOne.erase(missingOne.rfind("255 255 255"));
    // In order: no text, a wrong first line, 255 entries, 257 entries, a colour with two
    // components, and a component above 255.
    const std::string bad[] = {"",
                               "JASC-PAL\n",
                               missingOne,
                               GrayPaletteText() + "1 2 3\n",
                               "GIMP Palette\n1 2\n",
                               "GIMP Palette\n1 2 300\n"};
    for (const std::string& text : bad)
        EXPECT_THROW(darc::ParseGimpPalette(text, "bad.gpl"), std::runtime_error)
            << text.substr(0, 40);
}

TEST(Manifest, ParsesEntriesAndNamesTheLineOfAnyFault) {
    // The columns are number, name, file, x, y, width, height, hotspot x, hotspot y and mode. The
    // comment and the blank line must be skipped without becoming entries.
    darc::Manifest m = darc::ParseManifest(
        "# comment\n\n0 tile a.svg 0 0 64 64 0 0 opaque\n1 spark b.svg 10 0 16 16 8 8 keyed\n",
        "/src", "m.txt");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_FALSE(m.entries[0].keyed);
    EXPECT_EQ(m.entries[1].hotspotX, 8);
    EXPECT_EQ(m.SourcePath(m.entries[1]), "/src/b.svg");

    struct Case {
        const char* text;
        const char* where;
    };
    const Case bad[] = {
        {"", "m.txt:0"},                                                            // nothing in it
        {"0 a a.svg 0 0 8 8 0 0\n", "m.txt:1"},                                     // no mode
        {"0 a a.svg 0 0 8 8 0 0 see-through\n", "m.txt:1"},                         // bad mode
        {"0 a a.svg 0 0 8 8 0 0 keyed\n2 b a.svg 0 0 8 8 0 0 keyed\n", "m.txt:2"},  // a gap
        {"0 a a.svg 0 0 0 8 0 0 keyed\n", "m.txt:1"},                               // empty size
        {"0 a a.svg 0 0 8 8 0 0 keyed extra\n", "m.txt:1"},                         // trailing text
        {"0 a a.svg 0 0 8 8 0 99999 keyed\n", "m.txt:1"},  // hotspot too big
    };
    for (const Case& c : bad) {
        // EXPECT_THROW would not let the message be examined, hence the explicit try. Reaching
        // ADD_FAILURE means the faulty text was accepted.
        try {
            darc::ParseManifest(c.text, "/src", "m.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(Quantiser, FindsExactColoursAndNeverTheReservedEntriesOrTheKey) {
    darc::Palette p = darc::LoadGimpPalette(SourceDir() + "/assets/palette.gpl");
    darc::Quantiser q(p);
    for (int i = 0; i < 256; ++i) {
        if (darc::IsReservedIndex(i) || i == darc::kKeyIndex) continue;
        // This also requires the shipped palette to have no two usable entries of the same colour,
        // since Nearest could return only one of them.
        EXPECT_EQ(q.Nearest(p[i].r, p[i].g, p[i].b), i) << i;
    }
    // The colours of the reserved entries and the key go to some other entry.
    for (int i : {8, 9, 246, 247, 249}) {
        // The hardest request for the quantiser: the barred entry itself is an exact match and
        // still has to be passed over.
        int got = q.Nearest(p[i].r, p[i].g, p[i].b);
        EXPECT_FALSE(darc::IsReservedIndex(got) || got == darc::kKeyIndex) << i << " -> " << got;
    }
}

TEST(Quantiser, AlphaBelowOneHalfBecomesTheKeyOnlyInKeyedPatterns) {
    darc::Palette p = darc::ParseGimpPalette(GrayPaletteText(), "gray");
    darc::Quantiser q(p);
    // One row of three RGBA pixels with alpha 127, 128 and 0, so the first two lie on either side
    // of the threshold.
    darc::RgbaImage im{3, 1, {200, 200, 200, 127, 200, 200, 200, 128, 0, 0, 0, 0}};
    EXPECT_EQ(darc::QuantiseImage(im, true, q), (std::vector<uint8_t>{249, 200, 249}));
    // Opaque patterns are laid over black instead.
    std::vector<uint8_t> opaque = darc::QuantiseImage(im, false, q);
    // 200 * 127 / 255 is 99.6, which rounds to 100, and in the grey palette colour 100 is entry
    // 100.
    EXPECT_EQ(opaque[0], 100);
    EXPECT_EQ(opaque[2], 0);
}

TEST(Compile, RasterisesTheManifestRegionsOfAnSvg) {
    CTempFolder dir{"qv-tools"};
    std::ofstream(dir.Path() + "pair.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
           R"(<rect x="0" y="0" width="10" height="10" fill="#808080"/>)"
           R"(<rect x="12" y="2" width="6" height="6" fill="#ffffff"/></svg>)";
    // Both rows cut a 10 x 10 region out of the same SVG: the first from x = 0, where the grey
    // square fills it, the second from x = 10.
    std::ofstream(dir.Path() + "m.txt") << "0 grey pair.svg 0 0 10 10 0 0 opaque\n"
                                           "1 white pair.svg 10 0 10 10 0 0 keyed\n";
    darc::Manifest m = darc::LoadManifest(dir.Path() + "m.txt");
    darc::DarArchive a =
        darc::ParseDar(darc::CompileArchive(m, darc::ParseGimpPalette(GrayPaletteText(), "gray")));
    ASSERT_EQ(a.patterns.size(), 2u);
    EXPECT_EQ(a.patterns[0].key, -1);
    // #808080 is 128 in each component, so all 100 pixels become entry 128.
    EXPECT_EQ(a.patterns[0].pixels, std::vector<uint8_t>(100, 128));
    const darc::DarPattern& w = a.patterns[1];
    EXPECT_EQ(w.name, "white");
    EXPECT_EQ(w.key, 249);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The white square starts at 12 in the SVG, which is 2 within a region that starts at
            // 10, and it is 6 wide. What surrounds it is transparent and becomes the key.
            bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
            EXPECT_EQ(w.pixels[y * 10 + x], inside ? 255 : 249) << x << "," << y;
        }
    // Two entries use the SVG, yet the list of sources must name it once.
    EXPECT_EQ(darc::ManifestSources(m), std::vector<std::string>{dir.Path() + "pair.svg"});
}

TEST(Compile, AMissingSourceIsAnError) {
    // The manifest is parsed outside EXPECT_THROW: a missing SVG is no fault of the manifest text,
    // and the error has to come from compiling.
    darc::Manifest m =
        darc::ParseManifest("0 a nothing-here.svg 0 0 4 4 0 0 keyed\n", "/nonexistent", "m");
    EXPECT_THROW(darc::CompileArchive(m, darc::ParseGimpPalette(GrayPaletteText(), "gray")),
                 std::runtime_error);
}

std::vector<uint8_t> SmallArchive() {
    std::array<uint8_t, 1024> pal{};
    // The three rows cover different run layouts: pixels between transparent ends, a row with no
    // transparency, and a single pixel after four transparent ones.
    DarImage a{"a", 5, 3, 249, 1, 2, {249, 1, 2, 249, 249, 3, 3, 3, 3, 3, 249, 249, 249, 249, 7}};
    DarImage b{"opaque", 2, 2, -1, 0, 0, {1, 2, 3, 4}};
    return WriteDarArchive({a, b}, pal, 1);
}

TEST(Reader, DecodesWhatTheWriterWrote) {
    darc::DarArchive a = darc::ParseDar(SmallArchive());
    ASSERT_EQ(a.patterns.size(), 2u);
    // The transparent pixels must come back as 249 and the rows in the order they were given to
    // the writer.
    EXPECT_EQ(a.patterns[0].pixels,
              (std::vector<uint8_t>{249, 1, 2, 249, 249, 3, 3, 3, 3, 3, 249, 249, 249, 249, 7}));
    EXPECT_EQ(a.patterns[0].hotspotX, 1);
    EXPECT_EQ(a.patterns[0].hotspotY, 2);
    EXPECT_EQ(a.patterns[1].pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(a.patterns[1].name, "opaque");
    std::string json = darc::DumpJson(a);
    EXPECT_NE(
        json.find(
            R"({"number":1,"width":2,"height":2,"key":-1,"hotspotX":0,"hotspotY":0,"name":"opaque"})"),
        std::string::npos)
        << json;
}

TEST(Reader, RefusesDamagedArchivesWithoutReadingPastThem) {
    const std::vector<uint8_t> good = SmallArchive();
    std::vector<std::vector<uint8_t>> bad;
    // The cuts leave nothing at all, 5 bytes, everything up to just before the first header length
    // at 1036, a part of the header that starts at 1038, and all but the last byte.
    for (size_t cut : {size_t(0), size_t(5), size_t(1035), size_t(1040), good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + long(cut));
    // Each case starts from a fresh copy of the good archive, so exactly one byte is wrong and a
    // refusal can be put down to it.
    auto mutate = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        bad.push_back(b);
    };
    mutate(0, 'X');      // magic
    mutate(5, 2);        // version
    mutate(8, 5);        // palette offset
    mutate(7, 0x7F);     // far more patterns than there are
    mutate(1036, 200);   // first header length runs past the file
    mutate(1038, 0x40);  // width far beyond the pitch
    mutate(1042, 0);     // pitch 0: no room for a run header
    // A run that claims more opaque pixels than the row holds (first run of the bottom row).
    size_t rows = 1038 + size_t(good[1036] | good[1037] << 8);
    // The header length is a little-endian pair at 1036, and the pixel rows follow the header.
    // 0x20 claims 32 pixels in a row that is 5 wide.
    mutate(rows + 2, 0x20);
    // Cases 0 to 4 are the cuts; from 5 on they are the changed bytes, in the order above.
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_THROW(darc::ParseDar(bad[i]), std::runtime_error) << "case " << i;
}

}  // namespace
