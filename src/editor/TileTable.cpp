/*
 * Maps each tile code of a stage grid to its text glyph, names, group and drawing pattern, and
 * answers what kind of tile a code is. One constant table, indexed directly by code, serves the
 * lookups in both directions, and a compile-time check guards its order and its glyphs. The
 * predicates at the end don't read the table: they repeat its code ranges as literals, so a change
 * to the codes must be made in both places. Nothing here changes at run time.
 */
#include "editor/TileTable.h"

namespace {

// Patterns of the play field's drawing: a block draws pattern style + outline, with the
// styles at 5, 10 and 15, so code c of a block is pattern c + 4.
constexpr int kHazard = 1, kPlayer = 22, kGold = 24, kBallLeft = 26, kBallRight = 27, kFan = 34,
              kLauncher = 43, kExtraLife = 44;

using G = TileGroup;

// Block halves are written left-hand half first. Style A: the lower halves are the slashes
// that show the slope (a backslash falls to the right, a slash rises), the upper ones F and 7,
// letters whose strokes are the half's two straight sides. Style B: b d p q, whose stem is the
// vertical side and whose bowl sits at the bottom or the top. Style C: L and J below, P and 9
// above, read the same way.
constexpr TileInfo kTiles[kTileCount] = {
    {0, '.', "Empty", "empty", G::Empty, -1},
    {1, '#', "Block A", "block, style A, full square", G::Block, 5},
    {2, '\\', "Block A, lower left", "block, style A, lower-left half", G::Block, 6},
    {3, '/', "Block A, lower right", "block, style A, lower-right half", G::Block, 7},
    {4, 'F', "Block A, upper left", "block, style A, upper-left half", G::Block, 8},
    {5, '7', "Block A, upper right", "block, style A, upper-right half", G::Block, 9},
    {6, '%', "Block B", "block, style B, full square", G::Block, 10},
    {7, 'b', "Block B, lower left", "block, style B, lower-left half", G::Block, 11},
    {8, 'd', "Block B, lower right", "block, style B, lower-right half", G::Block, 12},
    {9, 'p', "Block B, upper left", "block, style B, upper-left half", G::Block, 13},
    {10, 'q', "Block B, upper right", "block, style B, upper-right half", G::Block, 14},
    {11, '&', "Block C", "block, style C, full square", G::Block, 15},
    {12, 'L', "Block C, lower left", "block, style C, lower-left half", G::Block, 16},
    {13, 'J', "Block C, lower right", "block, style C, lower-right half", G::Block, 17},
    {14, 'P', "Block C, upper left", "block, style C, upper-left half", G::Block, 18},
    {15, '9', "Block C, upper right", "block, style C, upper-right half", G::Block, 19},
    {16, 'G', "Gold", "gold", G::Gold, kGold},
    {17, 'B', "Ball, facing left", "ball, facing left", G::Ball, kBallLeft},
    {18, '@', "Player start", "player start (its column)", G::Player, kPlayer},
    {19, 'X', "Hazard", "hazard", G::Hazard, kHazard},
    {20, '!', "Path stop", "path stop (nothing placed; stops moving objects)", G::Mark, -1},
    {21, '<', "Hazard moving left", "hazard on a path, starting left", G::Hazard, kHazard},
    {22, '>', "Hazard moving right", "hazard on a path, starting right", G::Hazard, kHazard},
    {23, '^', "Hazard moving up", "hazard on a path, starting up", G::Hazard, kHazard},
    {24, 'v', "Hazard moving down", "hazard on a path, starting down", G::Hazard, kHazard},
    {25, '4', "Gold moving left", "gold on a path, starting left", G::Gold, kGold},
    {26, '6', "Gold moving right", "gold on a path, starting right", G::Gold, kGold},
    {27, '8', "Gold moving up", "gold on a path, starting up", G::Gold, kGold},
    {28, '2', "Gold moving down", "gold on a path, starting down", G::Gold, kGold},
    {29, 'R', "Ball, facing right", "ball, facing right", G::Ball, kBallRight},
    {30, '+', "Extra life", "extra life", G::ExtraLife, kExtraLife},
    {31, '5', "Launcher, 5 s", "launcher, firing every 5 seconds", G::Launcher, kLauncher},
    {32, '{', "Fan, left", "fan pushing left", G::Fan, kFan + 0},
    {33, '}', "Fan, right", "fan pushing right", G::Fan, kFan + 1},
    {34, 'M', "Fan, up", "fan pushing up", G::Fan, kFan + 2},
    {35, 'W', "Fan, down", "fan pushing down", G::Fan, kFan + 3},
    {36, '[', "Extra life moving left", "extra life on a path, starting left", G::ExtraLife,
     kExtraLife},
    {37, ']', "Extra life moving right", "extra life on a path, starting right", G::ExtraLife,
     kExtraLife},
    {38, 'u', "Extra life moving up", "extra life on a path, starting up", G::ExtraLife,
     kExtraLife},
    {39, 'n', "Extra life moving down", "extra life on a path, starting down", G::ExtraLife,
     kExtraLife},
    {40, '3', "Launcher, 3 s", "launcher, firing every 3 seconds", G::Launcher, kLauncher},
    {41, '1', "Launcher, 1 s", "launcher, firing every second", G::Launcher, kLauncher},
    {42, '-', "Speed: slowest", "path speed mark: 150 ticks per tile (slowest)", G::Mark, -1},
    {43, '~', "Speed: slow", "path speed mark: 107 ticks per tile", G::Mark, -1},
    {44, '=', "Speed: fast", "path speed mark: 50 ticks per tile", G::Mark, -1},
    {45, '*', "Speed: fastest", "path speed mark: 37 ticks per tile (fastest)", G::Mark, -1},
    {46, '$', "Outside mark",
     "outside mark (nothing placed; stops moving objects like the grid's edge)", G::Mark, -1},
};

// Besides unique glyphs, this checks that each row sits at the index equal to its code, which the
// direct indexing below relies on.
constexpr bool GlyphsAreUnique() {
    for (int i = 0; i < kTileCount; ++i) {
        // Also catches a table shorter than kTileCount: missing rows are zero-filled, so their
        // code 0 differs from their index.
        if (kTiles[i].code != i) return false;
        // Starting at i + 1 compares each pair once and never a row with itself. A shared glyph
        // would make CodeOfGlyph return the lower code for both tiles.
        for (int k = i + 1; k < kTileCount; ++k)
            if (kTiles[i].glyph == kTiles[k].glyph) return false;
    }
    return true;
}
// Evaluated while compiling, so a misplaced row or a repeated glyph stops the build.
static_assert(GlyphsAreUnique());

}  // namespace

// The pointer is to static storage with no end marker; callers must stop after kTileCount entries.
const TileInfo* Tiles() {
    return kTiles;
}

// Never fails: a code outside the table, such as -1 or 47, gets the last row, the outside mark
// (46).
const TileInfo& TileOf(int code) {
    return kTiles[code >= 0 && code < kTileCount ? code : kTileCount - 1];
}

// Unlike TileOf, this reports a code outside the table, by returning '\0', which no row uses as
// its glyph.
char GlyphOfCode(int code) {
    return code >= 0 && code < kTileCount ? kTiles[code].glyph : '\0';
}

// The reverse of GlyphOfCode, by linear search: 'b' gives 7, and a character not in the table
// gives -1. Glyphs are case-sensitive, as 'P' (14) and 'p' (9) are different tiles.
int CodeOfGlyph(char32_t glyph) {
    // Going through unsigned char keeps a glyph above 127 from being sign-extended into a huge
    // char32_t where char is signed.
    for (const TileInfo& e : kTiles)
        if (static_cast<char32_t>(static_cast<unsigned char>(e.glyph)) == glyph) return e.code;
    return -1;
}

// Blocks, the path stop (20) and the outside mark (46) stop a moving object. Codes outside the
// table do too, in line with TileOf showing them as the outside mark. The speed marks 42 to 45
// don't stop it.
bool StopsPaths(int code) {
    return (code >= 1 && code <= 15) || code == 20 || code == 46 || code < 0 || code > 46;
}
// Each style takes five codes in a row, the full square first and then its four halves, hence 1, 6
// and 11.
bool IsFullBlock(int code) {
    return code == 1 || code == 6 || code == 11;
}
// Covers full squares and halves of all three styles.
bool IsBlock(int code) {
    return code >= 1 && code <= 15;
}
// Gold at rest is 16; 25 to 28 are gold on a path, one code per starting direction.
bool IsGold(int code) {
    return code == 16 || (code >= 25 && code <= 28);
}
// The two facings aren't adjacent codes: 17 faces left, 29 right.
bool IsBall(int code) {
    return code == 17 || code == 29;
}
