#pragma once
// Every tile code a stage grid holds, in one table: the character the stage texts write it
// with, a short name for the editor's palette, a longer meaning for help texts, and the
// archive pattern the play field draws it with. Names and meanings are kept here and nowhere
// else so that a translation pass has one place to wrap.

#include <string_view>

enum class TileGroup {
    Empty,
    Block,
    Gold,
    Ball,
    Player,
    Hazard,
    ExtraLife,
    Launcher,
    Fan,
    Mark,  // nothing is placed: path stops, speed marks, the outside mark
};

struct TileInfo {
    int code;
    char glyph;           // its character in the stage text format
    const char* name;     // short, for the palette
    const char* meaning;  // a line of help
    TileGroup group;
    // The pattern the play field draws for it (its first frame, for the animated ones), or -1
    // where nothing is drawn. A ball is drawn as its body (this pattern) with wings; a block
    // is drawn by the pattern of its style and outline alone.
    int pattern;
};

inline constexpr int kTileCount = 47;

// Every tile code 0..46 in order.
const TileInfo* Tiles();
// The entry of code; codes outside 0..46 read as the outside mark (46), as the grid does.
const TileInfo& TileOf(int code);

// The glyph of a tile code (codes outside 0..46 have none: '\0').
char GlyphOfCode(int code);
// The tile code of a glyph, or -1.
int CodeOfGlyph(char32_t glyph);

// Codes that stop objects on paths (every block, the path stop, the outside mark).
bool StopsPaths(int code);
// Full-square blocks, whose cell no ball ever enters.
bool IsFullBlock(int code);
bool IsBlock(int code);
bool IsGold(int code);  // still or on a path
bool IsBall(int code);
