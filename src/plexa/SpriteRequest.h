#pragma once
// Sprite requests: the step-by-step filling of an extended draw request that scenes and actors
// use, and the ordered-dither masks of fades.

#include <cstdint>

#include "plexa/PatDraw.h"

class CSpriteRequest : public PatDrawParam {
public:
    // flags 0, pattern 0, position (0, 0); the other fields keep their values.
    CSpriteRequest& Reset();
    CSpriteRequest& Place(int x, int y, int pattern);
    // Sparse enlargement: for sx != 256 horizontal scaling with sparse columns, for sy != 256
    // sparse vertical enlargement.
    CSpriteRequest& ScaleSparse(int sx, int sy);
    // For sx != 256 horizontal scaling, for sy != 256 vertical scaling.
    CSpriteRequest& Scale(int sx, int sy);
    // Moves the position so that the pattern's point (dx, dy), counted from its centre, lands
    // on it (with the current scales). Centre(0, 0) centres the pattern.
    CSpriteRequest& Centre(int dx, int dy);
    // Colour map of the source.
    CSpriteRequest& DimWith(const uint8_t* colourMap);
    // ROP blend with a 256 x 256 table.
    CSpriteRequest& TranslucentWith(const uint8_t* ropTable);
    // Mesh with the dither mask.
    CSpriteRequest& DitherWith(uint32_t mask);
    int Draw(PLEXA* display) const;
};

// The dither mask for a fade fraction: 0 (and below) shows nothing, 1.0 (and above) all.
uint32_t FadeMask(double fraction);
