#pragma once
// Short texts drawn with the pattern font: the glyph of byte c is pattern c + firstPattern, laid
// out with a fixed spacing. Used for the frame-rate figure, the pause caption and the play
// field's counters, which are plain ASCII.

#include <string_view>

struct PLEXA;

// The game's pattern font: glyphs from pattern 18 on, two pixels of overlap.
inline constexpr int kPatternFontFirst = 18;
inline constexpr int kPatternFontSpacing = -2;

enum PatternTextAlign { PTA_LEFT = 0, PTA_CENTRE = 1, PTA_RIGHT = 2 };

// The width of text: the sum of its glyphs' widths plus spacing, less one spacing. A byte whose
// glyph pattern does not exist counts as width 0 and draws nothing.
int PatternTextWidth(std::string_view text, int firstPattern, int spacing);

// Draws text with y as its top. align PTA_CENTRE moves x left by half the width (truncated
// toward zero), PTA_RIGHT by the whole width; any other value keeps x as the left edge.
void DrawPatternText(PLEXA* display, int x, int y, std::string_view text,
                     int firstPattern = kPatternFontFirst, int spacing = kPatternFontSpacing,
                     int align = PTA_LEFT);
