#include "scene/PatternText.h"

#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace {

// The byte is taken as signed, as the font's layout has it; a glyph number outside the pattern
// table (a byte above 0x7F gives a negative one) simply has no pattern.
int GlyphOf(char c, int firstPattern) {
    return static_cast<signed char>(c) + firstPattern;
}

int GlyphWidth(int glyph) {
    const PatternEntry* p = PatGetEntry(glyph);
    return p ? p->width : 0;
}

}  // namespace

int PatternTextWidth(std::string_view text, int firstPattern, int spacing) {
    if (text.empty()) return 0;
    int width = 0;
    for (char c : text) width += GlyphWidth(GlyphOf(c, firstPattern)) + spacing;
    return width - spacing;
}

void DrawPatternText(PLEXA* display, int x, int y, std::string_view text, int firstPattern,
                     int spacing, int align) {
    if (align == PTA_CENTRE)
        x -= PatternTextWidth(text, firstPattern, spacing) / 2;
    else if (align == PTA_RIGHT)
        x -= PatternTextWidth(text, firstPattern, spacing);
    for (char c : text) {
        int glyph = GlyphOf(c, firstPattern);
        PatDraw(display, x, y, glyph, 256, BlitTable[0], nullptr);
        x += GlyphWidth(glyph) + spacing;
    }
}
