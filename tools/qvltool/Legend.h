#pragma once
// One character per tile code in the stage text format.

#include <string_view>

struct LegendEntry {
    int code;
    char glyph;
    const char* meaning;
};

// Every tile code 0..46 in order, each with its own glyph.
const LegendEntry* Legend();
inline constexpr int kLegendSize = 47;

// The glyph of a tile code (codes outside 0..46 have none: '\0').
char GlyphOfCode(int code);
// The tile code of a glyph, or -1.
int CodeOfGlyph(char32_t glyph);
