#pragma once
// Raster-operation tables and colour maps for an 8-bit palettised picture.
//
// A ROP table is 65536 bytes, row-major by source index: entry [s * 256 + t] is the palette
// index that drawing source index s over target index t gives. A colour map is 256 bytes:
// entry [i] replaces index i. The blitters apply both; this file fills them, by copying, by
// fixed rules, or by blending palette colours and matching the blend back to the palette.

#include <cstdint>
#include <string>

#include "plexa/Plexa.h"

inline constexpr int kRopTableSize = 65536;

// A new table set up by RopInit, or null (error -3 "CreateRop").
uint8_t* CreateRop();
void DeleteRop(uint8_t* table);
// Every row s filled with s: the source always wins (an opaque copy).
void RopInit(uint8_t* table);
// Row s becomes the identity: the target shows through wherever source index s is drawn.
void TransparentRop(uint8_t* table, int s);
// Row s filled with s (opaque).
void VisibleRop(uint8_t* table, int s);
// Rows first..last (each taken modulo 256; nothing when last < first) blended: alpha percent
// of the source over the target, matched back to the palette. 100 gives opaque rows and 0
// transparent ones.
void TranslucentRop(const RGBQUAD* palette, uint8_t* table, int first, int last, int alpha);
// Writes the 65536 bytes to the file, replacing it whole (ReplaceFileAtomically). A file that
// cannot be written reports error -4 with the path and is left as it was; returns whether the
// table was written.
bool WriteRopToFile(const uint8_t* table, const std::string& path);

// Entry i = i.
void TblIdentity(uint8_t* map);
// Entries first..last (cut to 0..255) take the colour of their brightness on the ramp from
// palette[dark] to palette[bright], matched back to the palette.
void TblGrayScale(const RGBQUAD* palette, uint8_t* map, int first, int last, int dark, int bright);
// All 256 entries: colours[i] moved percent of the way to target (0x00RRGGBB, blue in the low
// byte), matched to the palette.
void TblFade(uint8_t* map, const RGBQUAD* palette, const RGBQUAD* colours, uint32_t target,
             int percent);
// Entry i = the palette index matched for colours[i], starting from index i.
void TblMatchPalette(uint8_t* map, const RGBQUAD* palette, const RGBQUAD* colours);
