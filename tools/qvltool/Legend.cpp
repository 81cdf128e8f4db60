#include "Legend.h"

namespace {

// Block halves are written left-hand half first. Style A: the lower halves are the slashes
// that show the slope (a backslash falls to the right, a slash rises), the upper ones F and 7,
// letters whose strokes are the half's two straight sides. Style B: b d p q, whose stem is the
// vertical side and whose bowl sits at the bottom or the top. Style C: L and J below, P and 9
// above, read the same way.
constexpr LegendEntry kLegend[kLegendSize] = {
    {0, '.', "empty"},
    {1, '#', "block, style A, full square"},
    {2, '\\', "block, style A, lower-left half"},
    {3, '/', "block, style A, lower-right half"},
    {4, 'F', "block, style A, upper-left half"},
    {5, '7', "block, style A, upper-right half"},
    {6, '%', "block, style B, full square"},
    {7, 'b', "block, style B, lower-left half"},
    {8, 'd', "block, style B, lower-right half"},
    {9, 'p', "block, style B, upper-left half"},
    {10, 'q', "block, style B, upper-right half"},
    {11, '&', "block, style C, full square"},
    {12, 'L', "block, style C, lower-left half"},
    {13, 'J', "block, style C, lower-right half"},
    {14, 'P', "block, style C, upper-left half"},
    {15, '9', "block, style C, upper-right half"},
    {16, 'G', "gold"},
    {17, 'B', "ball, facing left"},
    {18, '@', "player start (its column)"},
    {19, 'X', "hazard"},
    {20, '!', "path stop (nothing placed; stops moving objects)"},
    {21, '<', "hazard on a path, starting left"},
    {22, '>', "hazard on a path, starting right"},
    {23, '^', "hazard on a path, starting up"},
    {24, 'v', "hazard on a path, starting down"},
    {25, '4', "gold on a path, starting left"},
    {26, '6', "gold on a path, starting right"},
    {27, '8', "gold on a path, starting up"},
    {28, '2', "gold on a path, starting down"},
    {29, 'R', "ball, facing right"},
    {30, '+', "extra life"},
    {31, '5', "launcher, firing every 5 seconds"},
    {32, '{', "fan pushing left"},
    {33, '}', "fan pushing right"},
    {34, 'M', "fan pushing up"},
    {35, 'W', "fan pushing down"},
    {36, '[', "extra life on a path, starting left"},
    {37, ']', "extra life on a path, starting right"},
    {38, 'u', "extra life on a path, starting up"},
    {39, 'n', "extra life on a path, starting down"},
    {40, '3', "launcher, firing every 3 seconds"},
    {41, '1', "launcher, firing every second"},
    {42, '-', "path speed mark: 150 ticks per tile (slowest)"},
    {43, '~', "path speed mark: 107 ticks per tile"},
    {44, '=', "path speed mark: 50 ticks per tile"},
    {45, '*', "path speed mark: 37 ticks per tile (fastest)"},
    {46, '$', "outside mark (nothing placed; stops moving objects like the grid's edge)"},
};

constexpr bool GlyphsAreUnique() {
    for (int i = 0; i < kLegendSize; ++i) {
        if (kLegend[i].code != i) return false;
        for (int k = i + 1; k < kLegendSize; ++k)
            if (kLegend[i].glyph == kLegend[k].glyph) return false;
    }
    return true;
}
static_assert(GlyphsAreUnique());

}  // namespace

const LegendEntry* Legend() {
    return kLegend;
}

char GlyphOfCode(int code) {
    return code >= 0 && code < kLegendSize ? kLegend[code].glyph : '\0';
}

int CodeOfGlyph(char32_t glyph) {
    for (const LegendEntry& e : kLegend)
        if (static_cast<char32_t>(static_cast<unsigned char>(e.glyph)) == glyph) return e.code;
    return -1;
}
