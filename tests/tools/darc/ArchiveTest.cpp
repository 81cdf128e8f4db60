// The pattern archive the build makes: what the game's loader sees, what darc reports, and
// that the same sources always give the same bytes.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Compile.h"
#include "DarFile.h"
#include "DarcTestSupport.h"
#include "Manifest.h"
#include "Palette.h"
#include "plexa/Pattern.h"

namespace {

// The archive comes from the build tree, so the build has to make it before these tests run; the
// manifest and the palette below come from the source tree.
std::string ArchivePath() {
    return BuildDir() + "/data/bmps.dar";
}
std::string ManifestPath() {
    return SourceDir() + "/assets/patterns/manifest.txt";
}
std::string PalettePath() {
    return SourceDir() + "/assets/palette.gpl";
}

// The Pat calls take no table argument, so the patterns they load outlive the fixture object.
// Emptying them both before and after each test keeps one test's load out of the next.
class BuiltArchive : public ::testing::Test {
protected:
    void SetUp() override { PatFreeAll(0); }
    void TearDown() override { PatFreeAll(0); }
};

TEST_F(BuiltArchive, LoadsThroughTheGameLoaderWithExactly168PatternsAsTheManifestSays) {
    darc::Manifest manifest = darc::LoadManifest(ManifestPath());
    // Checked first, and fatally, because the loader's count on its own would not show that the
    // manifest has the same number of entries.
    ASSERT_EQ(manifest.entries.size(), 168u);
    // The game asks for 169 and insists on getting 168 back.
    ASSERT_EQ(PatEntryDARFile(0, 169, ArchivePath()), 168);
    EXPECT_EQ(PatGetCount(), 168);
    for (const darc::ManifestEntry& e : manifest.entries) {
        SCOPED_TRACE("pattern " + std::to_string(e.number) + " " + e.name);
        const PatternEntry* p = PatGetEntry(e.number);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, e.width);
        EXPECT_EQ(p->visibleHeight, e.height);
        EXPECT_EQ(p->storedHeight, e.height);
        // 249 is the palette index that means transparent in a keyed pattern, and -1 means the
        // pattern has no key at all.
        EXPECT_EQ(p->key, e.keyed ? 249 : -1);
        EXPECT_EQ(p->hotspotX, e.hotspotX);
        EXPECT_EQ(p->hotspotY, e.hotspotY);
        // This has to be fatal: building a std::string from a null pointer on the next line is
        // undefined behaviour.
        ASSERT_NE(p->name, nullptr);
        EXPECT_EQ(std::string(p->name), e.name);
        EXPECT_EQ(p->bytesPerPixel, 1);
    }
}

TEST_F(BuiltArchive, UsesNoReservedColourAndTheKeyOnlyForTransparency) {
    darc::DarArchive a = darc::LoadDar(ArchivePath());
    for (const darc::DarPattern& p : a.patterns) {
        SCOPED_TRACE("pattern " + std::to_string(p.number));
        // The set reduces the pixels to the distinct palette indices in use, so each rule below is
        // a single lookup.
        std::set<int> used(p.pixels.begin(), p.pixels.end());
        for (int reserved : {8, 9, 246, 247}) EXPECT_EQ(used.count(reserved), 0u);
        // Without a key, 249 would be an ordinary colour, so an opaque pattern must not contain
        // it.
        if (p.key < 0) {
            EXPECT_EQ(used.count(249), 0u);
        }
        // Every pattern shows something, except the blank space glyph (byte 32).
        if (p.number != 32 + 18) {
            // A pattern filled with one index has a set of size 1 and fails, and so does a keyed
            // pattern that is 249 throughout. The glyph of byte b is pattern b + 18, which makes
            // the space pattern 50.
            EXPECT_GT(used.size(), 1u);
        }
    }
    // The palette gives the roles the game's code relies on.
    EXPECT_EQ(a.palette[0], (darc::Rgb{0, 0, 0}));
    EXPECT_EQ(a.palette[255], (darc::Rgb{255, 255, 255}));
    // Integer weights 2, 4 and 1 for red, green and blue. Only the order of the results matters,
    // so the sum is not divided by 7; white gives 1785.
    auto luma = [&](int i) { return a.palette[i].r * 2 + a.palette[i].g * 4 + a.palette[i].b; };
    EXPECT_LT(luma(10), luma(11));  // outline darker than the text shades
    EXPECT_LT(luma(11), luma(12));
    EXPECT_LT(luma(12), luma(13));
    EXPECT_LT(luma(13), luma(255));
}

// Where the game draws a pattern fixes its size; these are the ones it places by size.
TEST_F(BuiltArchive, PatternsHaveTheSizesTheirPlacesNeed) {
    darc::DarArchive a = darc::LoadDar(ArchivePath());
    // Fatal, because the checks below index the vector directly with pattern numbers up to 166.
    ASSERT_EQ(a.patterns.size(), 168u);
    struct Size {
        // Both ends are included, so a single pattern has the same first and last.
        int first, last, w, h;
        bool opaque;
    };
    // For example, the row 5, 19, 48, 48, false says that each of the fifteen patterns 5 to 19 is
    // 48 x 48 and has a key.
    const Size exact[] = {
        {0, 0, 64, 64, true},       {1, 4, 64, 64, false},      {5, 19, 48, 48, false},
        {22, 22, 64, 64, false},    {23, 23, 60, 16, true},     {24, 24, 50, 42, false},
        {33, 33, 179, 104, false},  {34, 41, 48, 48, false},    {44, 44, 64, 64, false},
        {163, 163, 345, 19, false}, {164, 164, 352, 58, false}, {165, 165, 356, 67, false},
        {166, 166, 32, 32, false},
    };
    for (const Size& s : exact)
        for (int n = s.first; n <= s.last; ++n) {
            SCOPED_TRACE("pattern " + std::to_string(n));
            EXPECT_EQ(a.patterns[n].width, s.w);
            EXPECT_EQ(a.patterns[n].height, s.h);
            // Both sides are bool: an opaque row demands a negative key, and the other rows demand
            // a key.
            EXPECT_EQ(a.patterns[n].key < 0, s.opaque);
        }
    // The font: one height, and the 20-pixel cell the stage caption's centring assumes.
    for (int n = 50; n <= 145; ++n) {
        // With the offset of 18, patterns 50 to 145 are the glyphs of bytes 32 to 127.
        EXPECT_EQ(a.patterns[n].width, 20) << n;
        EXPECT_EQ(a.patterns[n].height, a.patterns[50].height) << n;
    }
    EXPECT_LE(a.patterns[50].height, 40);  // two rows of numbers fit the status panel
    // Steps of 80 with at most 76 in use leave a gap of 4 pixels or more between neighbours.
    for (int n = 151; n <= 154; ++n) EXPECT_LE(a.patterns[n].width, 76) << n;  // 80 apart
    for (int n = 156; n <= 157; ++n) EXPECT_LE(a.patterns[n].width, 150) << n;
    EXPECT_LE(a.patterns[159].width, 195);
    EXPECT_LE(a.patterns[159].height, 268);
    // In these sums the constant is the left or top edge of the drawing, and the total must stay
    // within a 640 x 480 screen. Here the width may be at most 601.
    EXPECT_LE(39 + a.patterns[155].width, 640);
    EXPECT_LE(62 + a.patterns[160].width, 640);
    EXPECT_LE(430 + a.patterns[160].height, 480);
    // Accepts 400 to 432. With the left edge at 112, a width of 416 is exactly centred: 112 + 416
    // + 112 = 640.
    EXPECT_NEAR(a.patterns[162].width, 416, 16);
    EXPECT_LE(112 + a.patterns[162].width, 640);
    // The game centres or offsets every pattern itself; a hotspot would move them twice.
    for (const darc::DarPattern& p : a.patterns) {
        EXPECT_EQ(p.hotspotX, 0) << p.number;
        EXPECT_EQ(p.hotspotY, 0) << p.number;
    }
}

// The fields of one flat JSON object of the dump, as text: {"a":1,"b":"x"} -> a=1, b=x.
std::map<std::string, std::string> Fields(const std::string& object) {
    // A scanner for the dump's own layout, not a general JSON reader: it relies on there being no
    // space after a colon, no nested object and no escaped quote inside a text.
    std::map<std::string, std::string> f;
    size_t i = 0;
    // At this point i is just past the previous value, so the next quote found opens a key.
    while ((i = object.find('"', i)) != std::string::npos) {
        size_t keyEnd = object.find('"', i + 1);
        std::string key = object.substr(i + 1, keyEnd - i - 1);
        // In {"a":12,"b":"x"} the key ends at 3, so the value starts at 5 and, being a number,
        // runs to the comma at 7.
        size_t v = keyEnd + 2;  // past the colon
        size_t vEnd;
        if (object[v] == '"') {
            vEnd = object.find('"', v + 1);
            f[key] = object.substr(v + 1, vEnd - v - 1);
            // Without this step the value's closing quote would be taken for the start of the next
            // key.
            ++vEnd;
        } else {
            vEnd = object.find_first_of(",}", v);
            f[key] = object.substr(v, vEnd - v);
        }
        i = vEnd;
    }
    return f;
}

TEST_F(BuiltArchive, DumpMatchesTheManifest) {
    RunResult r = RunCommand("'" + ToolPath("darc") + "' dump '" + ArchivePath() + "'");
    // The status is what pclose returned, which is 0 only when the command exited normally with
    // code 0.
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), '[');
    darc::Manifest manifest = darc::LoadManifest(ManifestPath());
    size_t n = 0, at = 0;
    // The objects are flat, so the first closing brace after an opening one ends the same object.
    while ((at = r.out.find('{', at)) != std::string::npos) {
        size_t close = r.out.find('}', at);
        ASSERT_NE(close, std::string::npos);
        std::string object = r.out.substr(at, close - at + 1);
        at = close;
        // Stops the test before entries[n++] could go past the end when the dump has more objects
        // than the manifest has entries.
        ASSERT_LT(n, manifest.entries.size());
        const darc::ManifestEntry& e = manifest.entries[n++];
        SCOPED_TRACE(object);
        std::map<std::string, std::string> f = Fields(object);
        // The count must come before the lookups, because f[...] adds an empty field for a name
        // that is absent. It also catches extra fields.
        EXPECT_EQ(f.size(), 7u);
        EXPECT_EQ(f["number"], std::to_string(e.number));
        EXPECT_EQ(f["width"], std::to_string(e.width));
        EXPECT_EQ(f["height"], std::to_string(e.height));
        EXPECT_EQ(f["key"], e.keyed ? "249" : "-1");
        EXPECT_EQ(f["hotspotX"], std::to_string(e.hotspotX));
        EXPECT_EQ(f["hotspotY"], std::to_string(e.hotspotY));
        EXPECT_EQ(f["name"], e.name);
    }
    // The loop alone would accept a dump that ends early; this demands one object for each entry.
    EXPECT_EQ(n, manifest.entries.size());
}

TEST_F(BuiltArchive, TheSameSourcesGiveTheSameBytes) {
    darc::Manifest manifest = darc::LoadManifest(ManifestPath());
    darc::Palette palette = darc::LoadGimpPalette(PalettePath());
    std::vector<uint8_t> again = darc::CompileArchive(manifest, palette);
    // The second compile happens in memory, in this process. Output that changed from run to run,
    // or an archive built from older sources, would make the bytes differ.
    EXPECT_EQ(again, ReadBytes(ArchivePath()));
}

TEST_F(BuiltArchive, SheetAndMockScreensAreWritten) {
    CTempFolder dir{"qv-tools"};
    ASSERT_FALSE(dir.Path().empty());
    struct Picture {
        const char* command;
        // A height of 0 means that only the width is checked.
        int width, height;
    };
    for (Picture p :
         {Picture{"sheet", 1280, 0}, Picture{"scene", 640, 480}, Picture{"title", 640, 480},
          Picture{"pause", 640, 480}, Picture{"ending", 640, 480}, Picture{"intro", 640, 480}}) {
        SCOPED_TRACE(p.command);
        std::string png = dir.Path() + "" + p.command + ".png";
        RunResult r = RunCommand("'" + ToolPath("darc") + "' " + p.command + " '" + ArchivePath() +
                                 "' -o '" + png + "'");
        ASSERT_EQ(r.status, 0);
        std::vector<uint8_t> b = ReadBytes(png);
        // The 24 bytes are the 8-byte PNG signature, 8 bytes of chunk length and type, then width
        // and height. Having them all keeps the reads below inside the vector.
        ASSERT_GE(b.size(), 24u);
        ASSERT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG");
        // PNG stores its numbers with the high byte first: 00 00 05 00 is 5 << 8 = 1280.
        auto be32 = [&](size_t at) {
            return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        };
        EXPECT_EQ(be32(16), p.width);
        if (p.height) {
            EXPECT_EQ(be32(20), p.height);
        }
    }
}

// The SVG files are written by tools/artgen; a hand edit there, or a generator change that was
// not run, would otherwise go unnoticed until the generator runs again.
TEST(ArtSources, CommittedSvgsAreWhatTheGeneratorWrites) {
    if (RunCommand("command -v python3 >/dev/null").status != 0)
        GTEST_SKIP() << "python3 is not installed";
    CTempFolder dir{"qv-tools"};
    std::string cmd = "python3 '" + SourceDir() + "/tools/artgen/artgen.py' '" + dir.Path() + "'";
    ASSERT_EQ(RunCommand(cmd).status, 0);
    namespace fs = std::filesystem;
    std::set<std::string> made;
    // First direction: each generated file must equal its committed copy. ReadBytes gives an empty
    // vector for a file it cannot open, so a missing copy shows up as a difference.
    for (const auto& f : fs::directory_iterator(dir.Path() + "patterns")) {
        made.insert(f.path().filename().string());
        EXPECT_EQ(ReadBytes(f.path().string()),
                  ReadBytes(SourceDir() + "/assets/patterns/" + f.path().filename().string()))
            << f.path().filename();
    }
    // Second direction: a committed SVG or manifest that the generator no longer writes is an
    // error too. Files of other kinds in the folder are ignored.
    for (const auto& f : fs::directory_iterator(SourceDir() + "/assets/patterns"))
        if (f.path().extension() == ".svg" || f.path().filename() == "manifest.txt") {
            EXPECT_EQ(made.count(f.path().filename().string()), 1u)
                << f.path().filename() << " is not generated";
        }
    EXPECT_EQ(ReadBytes(dir.Path() + "palette.gpl"), ReadBytes(PalettePath()));
}

}  // namespace
