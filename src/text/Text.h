#pragma once
// Text in system fonts (Japanese included), drawn into 8-bit targets in one palette colour,
// without antialiasing.
//
// Fonts are chosen by face name and pixel height (the em height, what a negative font height
// asks for). The fontconfig file the program ships (data/fonts.conf) binds the Windows face
// names "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" to IPAGothic and IPAPGothic; a face that is not
// installed falls back to another Japanese-capable font. Text is UTF-8; invalid bytes show as
// replacement characters.
//
// A drawing context (PlexaDC) carries the font, the text and background colours and the
// background mode, as a device context does. PlexaGetDC hands out the one over a display's
// buffer; PlexaCreateDC makes a free-standing one for TextDraw2. Typical framed message:
//
//     PlexaDC* dc = PlexaGetDC(display);
//     PlexaDCSetFont(dc, 24, "ＭＳ ゴシック");
//     PlexaDCSetBkMode(dc, PLEXA_TRANSPARENT);
//     PlexaDCSetTextColor(dc, 0, 0, 0);
//     PlexaDCDrawText(dc, text, RECT{58, 58, 584, 424}, DT_WORDBREAK);
//     PlexaReleaseDC(display);

#include <cstdint>
#include <string>

#include "plexa/Plexa.h"

// ---- Fonts ----

// The shipped fontconfig file: GetDataRootDirectory() + "data/fonts.conf".
std::string PlexaTextDefaultConfig();
// Loads the fonts with the fontconfig file at path on top of the system's configuration.
// Call it once at start; without a call the first text drawn loads PlexaTextDefaultConfig().
// Calling it again starts afresh with the new file. Returns whether the file was read; text
// works either way, with the system's fonts.
bool PlexaTextInit(const std::string& fontsConf);
// PlexaTextInit on a thread of its own, so that the fonts load while the program does other
// things; the first text drawn (and every call here) waits for it to end.
void PlexaTextInitInBackground(const std::string& fontsConf);
// The installed family that a face name resolves to (for checks and diagnostics).
std::string PlexaTextFontFamily(const std::string& face);

// ---- Drawing contexts ----

enum PlexaBkMode { PLEXA_TRANSPARENT = 1, PLEXA_OPAQUE = 2 };

// Layout flags of PlexaDCDrawText, with the values drawing code knows them by.
inline constexpr unsigned DT_LEFT = 0x000;
inline constexpr unsigned DT_TOP = 0x000;
inline constexpr unsigned DT_CENTER = 0x001;
inline constexpr unsigned DT_RIGHT = 0x002;
inline constexpr unsigned DT_WORDBREAK = 0x010;  // wrap at word (and Japanese) break points
inline constexpr unsigned DT_NOCLIP = 0x100;     // draw outside the rectangle as well

// The face and height a fresh context uses: 16 pixels of the proportional gothic.
inline constexpr int kPlexaDefaultFontHeight = 16;
inline constexpr const char* kPlexaDefaultFontFace = "ＭＳ Ｐゴシック";

// A free-standing context (no target of its own): default font, black text on an opaque
// white background. Delete it with PlexaDeleteDC.
PlexaDC* PlexaCreateDC();
void PlexaDeleteDC(PlexaDC* dc);

// The context over the display's buffer, or null while the display has no buffer; release it
// with PlexaReleaseDC, which resets it to the defaults above. The context is dropped when the
// buffer is resized or ended.
PlexaDC* PlexaGetDC(PLEXA* display);
void PlexaReleaseDC(PLEXA* display);

// Every operation below accepts a null context and then does nothing.
// Pixel height is the em height, 1..2048 (0 picks the default height).
void PlexaDCSetFont(PlexaDC* dc, int pixelHeight, const std::string& face);
// Colours are given as RGB; drawing into a display uses the palette index nearest to them.
void PlexaDCSetTextColor(PlexaDC* dc, uint8_t red, uint8_t green, uint8_t blue);
void PlexaDCSetBkColor(PlexaDC* dc, uint8_t red, uint8_t green, uint8_t blue);
void PlexaDCSetBkMode(PlexaDC* dc, int mode);

// The extent of a single line of text in the context's font: its advance width and the
// font's line height. False (and 0 x 0) without a context.
bool PlexaDCGetTextExtent(PlexaDC* dc, const std::string& text, int* cx, int* cy);
// One line of text with its top-left at (x, y) in the display's buffer, cut to its clip
// rectangle; with an opaque background its extent is filled first.
void PlexaDCTextOut(PlexaDC* dc, int x, int y, const std::string& text);
// Lines laid out in rect from its top: broken at line feeds and, with DT_WORDBREAK, wherever
// a line would pass the right edge (at spaces, and between Japanese characters as Japanese
// line breaking allows). Cut to rect unless DT_NOCLIP. Returns the height of the text.
int PlexaDCDrawText(PlexaDC* dc, const std::string& text, const RECT& rect, unsigned format);

// ---- Text into any 8-bit target ----

// Draws text (zero-terminated UTF-8) with the context's font, its top-left at (x, y), into
// view in palette index colour. Only text pixels change; everything is cut to the view's clip
// rectangle and to the text's own extent.
void TextDraw2(const PlexaView& view, PlexaDC* dc, int x, int y, const char* text, int colour);
