/*
 * Checks the matcher that maps colours to palette entries through an index sorted by red.
 * PlexaColorMatchInit builds the index from a palette, and PlexaColorMatch then needs that same
 * palette and index to search from a starting candidate. The search narrows its window as it
 * improves, so its answer can differ from the nearest colour. The tests therefore use brute force
 * for exact colours, and hand-made cases and a slow reference walk for the rest.
 */
#include "plexa/ColorMatch.h"

#include <gtest/gtest.h>

#include "PlexaTestSupport.h"
#include "RopTestSupport.h"
#include "plexa/Rop.h"

namespace {

using ColorMatchTest = PlexaFixture;

// RGBQUAD stores blue first, so red and blue change places here; the fourth byte carries the
// starting candidate.
RGBQUAD Want(int r, int g, int b, int candidate = 0) {
    return RGBQUAD{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                   static_cast<uint8_t>(candidate)};
}

// Matches one colour with the given starting candidate.
int MatchWith(const Palette& pal, const RGBQUAD& colour, int candidate) {
    PlexaColorIndex index;
    PlexaColorMatchInit(pal.data(), &index);
    RGBQUAD colours[256] = {};
    colours[0] = colour;
    colours[0].rgbReserved = static_cast<uint8_t>(candidate);
    uint8_t out[256] = {};
    PlexaColorMatch(out, 0, 0, pal.data(), &index, colours, true);
    return out[0];
}

TEST_F(ColorMatchTest, IndexListsEveryEntryButFourByRed) {
    const Palette pal = DistinctPalette(7);
    PlexaColorIndex index;
    PlexaColorMatchInit(pal.data(), &index);
    ASSERT_EQ(index.count, 252);
    // No red reaches 256, so this slot is an end mark. It lies past count, and a walk up to it
    // must also test its position against count.
    EXPECT_EQ(index.start[256], 256);
    std::vector<bool> seen(256);
    for (int at = 0; at < index.count; ++at) {
        const int k = index.list[at];
        EXPECT_FALSE(PlexaColorMatchUnlisted(k));
        EXPECT_FALSE(seen[k]);
        seen[k] = true;
        if (at > 0) {
            const int prev = index.list[at - 1];
            // By red, and by index among equal reds.
            EXPECT_TRUE(pal[prev].rgbRed < pal[k].rgbRed ||
                        (pal[prev].rgbRed == pal[k].rgbRed && prev < k));
        }
    }
    // start[r] is the first position whose red is at least r, or count when there is none. If the
    // list began with reds 10, 10, 40, start[10] would be 0 and start[11] to start[40] would be 2.
    for (int r = 0; r < 256; ++r) {
        const int at = index.start[r];
        EXPECT_TRUE(at == index.count || pal[index.list[at]].rgbRed >= r) << r;
        EXPECT_TRUE(at == 0 || pal[index.list[at - 1]].rgbRed < r) << r;
    }
}

// A colour that is in the palette is found, from any starting candidate, as the brute-force
// search finds it; several palettes, every listed entry, and candidates of every kind
// (including the four entries the index leaves out).
TEST_F(ColorMatchTest, ExactColoursAgreeWithBruteForce) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const Palette pal = DistinctPalette(seed);
        PlexaColorIndex index;
        PlexaColorMatchInit(pal.data(), &index);
        for (int k = 0; k < 256; ++k) {
            // The search can reach an unlisted entry just as its own candidate, so the other 255
            // candidates would miss it.
            if (PlexaColorMatchUnlisted(k)) continue;
            RGBQUAD colours[256];
            for (int c = 0; c < 256; ++c) {
                colours[c] = pal[k];
                colours[c].rgbReserved = static_cast<uint8_t>(c);
            }
            uint8_t out[256];
            PlexaColorMatch(out, 0, 255, pal.data(), &index, colours, true);
            for (int c = 0; c < 256; ++c) {
                ASSERT_EQ(out[c], BruteForceNearest(pal.data(), pal[k]))
                    << "seed " << seed << " entry " << k << " candidate " << c;
            }
        }
        // Without candidates every palette colour maps back to itself; the four unlisted
        // entries too, as their own starting candidates.
        uint8_t map[256];
        TblMatchPalette(map, pal.data(), pal.data());
        for (int i = 0; i < 256; ++i) ASSERT_EQ(map[i], i) << "seed " << seed;
    }
}

// Among several entries of red 255, an exact one after the first is still found when the
// candidate is close but not exact.
TEST_F(ColorMatchTest, ExactMatchAtTheTopRedIsFound) {
    // The candidate is 1 off in each channel, so the window's top is red 256. Entry 20 comes first
    // at red 255 and fails on green; a window ending at start[255] would stop there and miss entry
    // 21.
    Palette pal{};
    pal[8] = Want(254, 254, 254);  // the candidate: close, and never listed
    pal[20] = Want(255, 0, 0);
    pal[21] = Want(255, 255, 255);
    EXPECT_EQ(MatchWith(pal, Want(255, 255, 255), 8), 21);
}

struct NarrowCase {
    const char* what;
    std::vector<std::pair<int, RGBQUAD>> entries;  // all others are black
    RGBQUAD wanted;
    int candidate;
    int expected;
};

// The search's own answers where they differ from the nearest colour, or where the
// candidate decides.
TEST_F(ColorMatchTest, NarrowedSearchResults) {
    // In the first case the candidate is 10 off, so the window ends at start[110], entry 1's own
    // place, short of entry 2 at red 120. In the second the candidate is unlisted, so start[110]
    // is entry 2 itself. In the third, entry 1 cuts the spread to 15 and the lower bound moves to
    // start[86], past entry 2 at red 85. In the last, the spread is 5 and entry 2 is 6 off in
    // green.
    const std::vector<NarrowCase> cases = {
        {"an entry beyond the red window of the best so far is never looked at",
         {{1, Want(110, 110, 110)}, {2, Want(120, 100, 100)}},
         Want(100, 100, 100),
         1,
         1},
        {"the first entry at or past the window's top red is still looked at",
         {{8, Want(110, 110, 110)}, {2, Want(120, 100, 100)}},
         Want(100, 100, 100),
         8,
         2},
        {"an improvement raises the window's lower red bound past equal reds",
         {{1, Want(85, 110, 100)}, {2, Want(85, 100, 100)}},
         Want(100, 100, 100),
         0,
         1},
        {"an exact candidate ends the search, even before an equal listed entry",
         {{5, Want(50, 60, 70)}, {7, Want(50, 60, 70)}},
         Want(50, 60, 70),
         7,
         7},
        {"an unlisted entry is found as the candidate",
         {{5, Want(50, 60, 70)}, {9, Want(50, 60, 70)}},
         Want(50, 60, 70),
         9,
         9},
        {"an unlisted entry is never found otherwise",
         {{246, Want(50, 60, 70)}, {5, Want(52, 60, 70)}},
         Want(50, 60, 70),
         0,
         5},
        {"entries whose green lies outside the spread are passed over, closer or not",
         {{1, Want(105, 105, 105)}, {2, Want(100, 106, 100)}},
         Want(100, 100, 100),
         1,
         1},
    };
    for (const auto& c : cases) {
        Palette pal{};
        for (const auto& [k, colour] : c.entries) pal[k] = colour;
        EXPECT_EQ(MatchWith(pal, c.wanted, c.candidate), c.expected) << c.what;
    }
    // Where the search settles on entry 1, entry 2 is the nearer one.
    for (const auto& c : cases) {
        // Checks the cases themselves: if entry 2 were not nearer, an answer of 1 would show
        // nothing about the narrowing.
        if (c.expected != 1) continue;
        Palette pal{};
        for (const auto& [k, colour] : c.entries) pal[k] = colour;
        EXPECT_EQ(BruteForceNearest(pal.data(), c.wanted), 2) << c.what;
    }
}

// The walk written out step by step, one position at a time, to hold the matcher's faster
// scan to exactly the same answers.
int ReferenceWalk(const Palette& pal, const PlexaColorIndex& index, const RGBQUAD& c, int a) {
    const int R = c.rgbRed, G = c.rgbGreen, B = c.rgbBlue;
    // The largest difference in a single channel. It sets how far the window reaches, while
    // ColourDistance decides which entry is better.
    auto spread = [&](int k) {
        return std::max({std::abs(pal[k].rgbRed - R), std::abs(pal[k].rgbGreen - G),
                         std::abs(pal[k].rgbBlue - B)});
    };
    int best = a, S = ColourDistance(pal[a], c), m = spread(a);
    if (S == 0) return a;
    int from = index.start[std::max(R - m, 0)];
    int to = index.start[std::min(R + m, 256)];
    for (int at = from; at <= to && at < index.count; ++at) {
        // An improvement can move from past the next position, so the walk jumps ahead and tests
        // both ends again before it reads the list.
        if (at < from) at = from;
        if (at > to || at >= index.count) break;
        const int k = index.list[at];
        if (std::abs(pal[k].rgbGreen - G) > m || std::abs(pal[k].rgbBlue - B) > m) continue;
        const int s = ColourDistance(pal[k], c);
        if (s == 0) return k;
        // On equal distance the earlier find stays, the starting candidate included.
        if (s >= S) continue;
        best = k;
        S = s;
        m = spread(k);
        // The lower bound now starts one red above R - m, though the first window included R - m
        // itself; the upper bound has no such step. With R 100 and m 15 the walk goes on from
        // start[86].
        from = index.start[std::max(R - m + 1, 0)];
        to = index.start[std::min(R + m, 256)];
    }
    return best;
}

TEST_F(ColorMatchTest, AgreesWithTheStepByStepWalk) {
    std::mt19937 rng(99);
    const std::vector<Palette> palettes = {DistinctPalette(11), GreyPalette(), GameLikePalette()};
    for (const Palette& pal : palettes) {
        PlexaColorIndex index;
        PlexaColorMatchInit(pal.data(), &index);
        for (int round = 0; round < 200; ++round) {
            RGBQUAD colours[256];
            for (auto& c : colours)
                c = RGBQUAD{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                            static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
            uint8_t out[256];
            // In odd rounds each colour starts from the entry at its own position, and its random
            // reserved byte must have no effect.
            const bool withCandidates = round % 2 == 0;
            PlexaColorMatch(out, 0, 255, pal.data(), &index, colours, withCandidates);
            for (int i = 0; i < 256; ++i) {
                const int a = withCandidates ? colours[i].rgbReserved : i;
                ASSERT_EQ(out[i], ReferenceWalk(pal, index, colours[i], a)) << round << " " << i;
            }
        }
    }
}

TEST_F(ColorMatchTest, OnlyTheRangeAskedForIsWritten) {
    const Palette pal = GreyPalette();
    PlexaColorIndex index;
    PlexaColorMatchInit(pal.data(), &index);
    RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = Want(100, 100, 100);
    uint8_t out[256];
    // The fill value differs from the expected answer 100, so an unwanted write shows. Both ends
    // of a range are written: 10 to 12 is three entries.
    std::fill(std::begin(out), std::end(out), uint8_t{7});
    PlexaColorMatch(out, 10, 12, pal.data(), &index, colours, false);
    PlexaColorMatch(out, -5, 1, pal.data(), &index, colours, false);     // cut at 0
    PlexaColorMatch(out, 254, 300, pal.data(), &index, colours, false);  // cut at 255
    for (int i = 0; i < 256; ++i) {
        const bool written = (i >= 10 && i <= 12) || i <= 1 || i >= 254;
        EXPECT_EQ(out[i], written ? 100 : 7) << i;
    }
}

TEST_F(ColorMatchTest, MissingArgumentsAreReported) {
    const Palette pal = GreyPalette();
    PlexaColorIndex index;
    uint8_t out[256];
    RGBQUAD colours[256] = {};
    PlexaColorMatchInit(nullptr, &index);
    PlexaColorMatchInit(pal.data(), nullptr);
    // This call is valid and must add no error, or the count of 4 below would be off. It also
    // fills the index, which leaves the null pointer as the one fault in each of the two searches
    // that follow.
    PlexaColorMatchInit(pal.data(), &index);
    PlexaColorMatch(nullptr, 0, 255, pal.data(), &index, colours, false);
    PlexaColorMatch(out, 0, 255, pal.data(), &index, nullptr, false);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], PlexaErrorText(PLEXA_ERR_HANDLE, "PlexaColorMatchInit"));
    EXPECT_EQ(errors[1], PlexaErrorText(PLEXA_ERR_HANDLE, "PlexaColorMatchInit"));
    EXPECT_EQ(errors[2], PlexaErrorText(PLEXA_ERR_HANDLE, "PlexaColorMatch"));
    EXPECT_EQ(errors[3], PlexaErrorText(PLEXA_ERR_HANDLE, "PlexaColorMatch"));
}

}  // namespace
