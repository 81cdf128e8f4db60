#pragma once
// Pattern drawing: three entry points clip a pattern against the target and hand a job to one
// of thirty row routines ("blitters") that walk the run-encoded rows and write bytes.

#include <cstdint>

#include "plexa/Plexa.h"

// Draw flags of PatDrawParam::flags.
enum PatDrawFlags : uint32_t {
    PDF_MIRROR = 0x01,        // mirror left to right
    PDF_XSCALE = 0x02,        // horizontal scaling by xScale
    PDF_ROP = 0x04,           // target = table[source * 256 + target]
    PDF_SRCMAP = 0x08,        // target = table[source]
    PDF_MESH = 0x0C,          // both: copy only where the mask bit of the target pixel is set
    PDF_DSTMAP = 0x10,        // target = table[target] wherever the pattern is opaque
    PDF_SPARSE = 0x20,        // with PDF_XSCALE: enlarging writes only the first pixel of a span
    PDF_ROUTINE_MASK = 0x3F,  // the bits that pick the row routine from BlitTable
    PDF_UPSIDEDOWN = 0x80,
    PDF_VMODE_MASK = 0x700,    // vertical mode, bits 8..10:
    PDF_VPLAIN = 0x000,        // 0: every row once
    PDF_VSCALE = 0x100,        // 1: vertical scaling by yScale
    PDF_WAVE = 0x200,          // 2: horizontal wave
    PDF_WAVE_VSCALE = 0x300,   // 3: horizontal wave with vertical scaling
    PDF_VWAVE = 0x400,         // 4: vertical wave
    PDF_VWAVE_VSCALE = 0x500,  // 5: vertical wave with vertical scaling
    PDF_VNONE = 0x600,         // 6: draws nothing
    PDF_VSPARSE = 0x700,       // 7: sparse vertical enlargement
};
// The vertical mode's number is (flags & PDF_VMODE_MASK) >> PDF_VMODE_SHIFT.
inline constexpr unsigned PDF_VMODE_SHIFT = 8;

// The extended draw request.
struct PatDrawParam {
    uint32_t flags = 0;
    int32_t pattern = 0;
    int32_t x = 0;  // target position of the pattern's hotspot
    int32_t y = 0;
    int32_t xScale = 256;  // 1/256 units; read only with PDF_XSCALE
    int32_t yScale = 256;  // 1/256 units; read only with PDF_VSCALE
    int32_t wavePeriod = 0;
    int32_t waveAmplitude = 0;       // its low byte, signed, is the amplitude
    int32_t wavePhase = 0;           // 0..255 steps of a full turn
    const void* table = nullptr;     // 65536-byte ROP table or 256-byte colour map
    uint32_t meshMask = 0xFFFFFFFF;  // 32-bit dither mask; all ones is opaque
};

// The job a row routine works on.
struct BlitJob {
    int32_t x;  // target column of the unclipped pattern's left edge
    int32_t y;
    int32_t pattern;
    int32_t xScale;
    int32_t yScale;
    const void* table;
    int32_t visibleWidth;  // target columns to produce
    int32_t rowCount;
    const uint8_t* sourceRow;
    uint8_t* targetRow;
    int32_t targetStep;   // signed distance to the next target row
    int32_t sourcePitch;  // bytes from one stored row to the next one drawn
    int32_t leftSkip;     // target columns cut off on the left
    int32_t rightSkip;    // target columns cut off on the right
    int32_t rowsSkipped;  // rows skipped before the first drawn row
    int32_t scratch[2];
    uint32_t meshMask;
};

// A row routine: draws job.rowCount rows, advancing the target row by the target step and the
// source row by the source pitch after each row.
using BlitRoutine = void (*)(BlitJob& job);

// The 64 routines, indexed by flags & 0x3F. Flag 0x10 with 0x04 or 0x08 selects the plain
// copy of the same mirror / scale bits; 0x20 counts only with 0x02.
extern const BlitRoutine BlitTable[64];

// 256 signed sine values: 128 * sin(2 pi i / 256) truncated, limited to -127..127.
extern const int8_t PatSineTable[256];

// The ordinary sprite draw: the pattern's hotspot at (x, y), scaled horizontally by xScale
// (the hotspot itself is not scaled), through routine with table. 0 when nothing was drawn.
int PatDraw(PLEXA* display, int x, int y, int pattern, int xScale, BlitRoutine routine,
            const void* table);
// PatDraw with vertical scaling; yScale <= 0 draws nothing.
int PatDrawZoom(PLEXA* display, int x, int y, int pattern, int xScale, int yScale,
                BlitRoutine routine, const void* table);
// The extended draw into the display. 0 when nothing was drawn.
int PatDrawEx(PLEXA* display, const PatDrawParam& param);
// The pattern-draw entry: the extended draw into any view (also used to decode a pattern into
// its raw pixels). 0 when nothing was drawn.
int PatDrawView(const PlexaView& view, const PatDrawParam& param);
