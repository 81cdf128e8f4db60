#pragma once
// A small pattern archive made in the test itself, numbered as the game's archive is: pattern i
// is opaque, PatternWidth(i) x kPatternHeight pixels filled with PatternColour(i), hotspot
// (0, 0); the palette is grey (index i is (i, i, i)), so black is 0 and white is 255. A test can
// tell from a pixel's colour which pattern was drawn there.

#include <cstdint>
#include <vector>

inline int PatternColour(int i) {
    return 100 + i % 100;
}
inline int PatternWidth(int i) {
    return 4 + i % 5;
}
inline constexpr int kPatternHeight = 6;

// The archive image, for CHeadlessFrame or PatEntryDAR.
std::vector<uint8_t> MakeTestArchive();
