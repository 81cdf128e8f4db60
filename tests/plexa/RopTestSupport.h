#pragma once
// Shared by the colour-table and text tests: a private user data folder for the whole test
// program, test palettes, and an independent nearest-colour search.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "headless/TempFolder.h"
#include "plexa/Plexa.h"

// A private user data folder (XDG_DATA_HOME) for the whole test program, made before any test
// runs, so that nothing touches the real user's cache.
class TempDataHome : public ::testing::Environment {
public:
    void SetUp() override {
        m_home.emplace();
        root = m_home->GetPath();
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { m_home.reset(); }
    static inline std::string root;  // ends with '/'

private:
    std::optional<CPrivateDataHome> m_home;
};
using Palette = std::array<RGBQUAD, 256>;

// 256 distinct colours, several sharing each red value and a few at red 255, in a shuffled
// order; entries 8, 9, 246 and 247 included like any other.
inline Palette DistinctPalette(unsigned seed) {
    std::mt19937 rng(seed);
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const int red = i < 8 ? 255 : static_cast<int>(rng() % 48) * 5;
        p[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(rng() % 256),
                       static_cast<uint8_t>(red), 0};  // blue = i keeps every entry distinct
    }
    std::shuffle(p.begin(), p.end(), rng);
    return p;
}

// Index i is the grey (i, i, i).
inline Palette GreyPalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        p[i] = RGBQUAD{v, v, v, 0};
    }
    return p;
}

// A palette laid out like the game's: black at 0, a dark text ramp at 10..13, white at 255,
// and ramps of sixteen hues from dark to nearly white in between.
inline Palette GameLikePalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const int hue = i / 16, step = i % 16;
        const int r = (hue & 1 ? 255 : 60) * (step + 1) / 17;
        const int g = (hue & 2 ? 255 : 90) * (step + 1) / 17;
        const int b = (hue & 4 ? 255 : 120) * (step + 1) / 17 + (hue & 8 ? 20 : 0);
        p[i] = RGBQUAD{static_cast<uint8_t>(std::min(b, 255)), static_cast<uint8_t>(g),
                       static_cast<uint8_t>(r), 0};
    }
    p[0] = RGBQUAD{0, 0, 0, 0};
    p[10] = RGBQUAD{24, 16, 16, 0};
    p[11] = RGBQUAD{90, 70, 70, 0};
    p[12] = RGBQUAD{170, 150, 150, 0};
    p[13] = RGBQUAD{225, 215, 215, 0};
    p[255] = RGBQUAD{255, 255, 255, 0};
    return p;
}

inline int ColourDistance(const RGBQUAD& a, const RGBQUAD& b) {
    return std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) +
           std::abs(a.rgbBlue - b.rgbBlue);
}

// The nearest entry by the same distance, looking at every entry but the four the matcher
// never lists; the lowest index on a tie.
inline int BruteForceNearest(const RGBQUAD* palette, const RGBQUAD& c) {
    int best = -1, bestDistance = INT_MAX;
    for (int k = 0; k < 256; ++k) {
        if (k == 8 || k == 9 || k == 246 || k == 247) continue;
        const int d = ColourDistance(palette[k], c);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}
