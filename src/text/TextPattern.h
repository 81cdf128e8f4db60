#pragma once
// Texts turned into patterns: rendered at twice the size into the work pattern, then halved
// with four shades of coverage and a one-colour outline on a transparent background, ready
// to be drawn like any sprite.

#include <string>

#include "plexa/Plexa.h"

// The work pattern the text is rendered into, and its size.
inline constexpr int kTextWorkPattern = 168;
inline constexpr int kTextWorkWidth = 1280;
inline constexpr int kTextWorkHeight = 128;

// Palette indices of a text pattern.
inline constexpr int kTextOutline = 10;
inline constexpr int kTextKey = 249;                                // transparent
inline constexpr int kTextShades[5] = {kTextKey, 11, 12, 13, 255};  // by coverage 0..4

// Makes a new pattern (after the last one) showing text in the face at size pixels: the
// output is cx / 2 + 4 by cy / 2 + 4 for a text extent of cx x cy at double size, cut to the
// work pattern's 1280 x 128. Returns the pattern number; -1 when the work pattern cannot be
// locked, or the negative result of creating the pattern.
int MakeTextPattern(int size, const std::string& text, const std::string& face);

// The halving step on its own: the first cx x cy pixels of work (non-zero = text) are counted
// 2 x 2 into out (which must be at least cx / 2 + 4 by cy / 2 + 4), two pixels in from its
// top-left corner. An output pixel covered by text gets the shade of its coverage (1 to 4
// text pixels); an uncovered one gets the outline colour when the text pixels counted into
// its twelve neighbours (1 <= |dx| + |dy| <= 2) number at least two; the rest get the key.
void ReduceTextMask(const PlexaView& work, int cx, int cy, const PlexaView& out);
