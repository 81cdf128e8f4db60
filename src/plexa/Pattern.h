#pragma once
// The process-wide pattern store: 2048 numbered slots of sprites ("patterns"), filled from
// pattern archives (the DAR format) or created at run time, and the archive loader.
//
// A pattern's drawable pixels are rows of runs, stored bottom row first, each row pitch bytes
// after the previous one. A run is a 32-bit little-endian header (low 16 bits: transparent
// pixels to skip; high 16 bits: opaque pixels that follow), then the opaque bytes, padded so
// the next header starts at a multiple of 4 from the row start. The runs of a row add up to
// the width. An opaque pattern (key -1) has exactly one run per row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plexa/Plexa.h"

inline constexpr int kPatternSlots = 2048;
inline constexpr int kPatternSources = 32;

// Source kinds.
inline constexpr int PAT_SOURCE_ARCHIVE = 3;  // an archive loaded from a file
inline constexpr int PAT_SOURCE_RUNTIME = 4;  // patterns created at run time

struct PatternEntry {
    // Block whose first 32-bit value is the offset from the block to the pattern's 256
    // RGBQUAD palette; null marks an empty slot. Archive patterns share the archive's block
    // at offset 8; run-time patterns own a BITMAPINFO256 (offset 40).
    const uint8_t* header;
    uint8_t* rows;  // run-format rows, or null while not built
    // Unencoded pixels of an editable keyed pattern: one byte per pixel, bottom row first,
    // rows of the width rounded up to 4, as the header's BITMAPINFOHEADER describes.
    uint8_t* raw;
    uint16_t source;  // number of the source the pattern belongs to
    int16_t width;
    int16_t visibleHeight;    // rows drawn: the top visibleHeight rows
    int16_t firstVisibleRow;  // 0 for every pattern
    int16_t storedHeight;     // rows in rows / raw
    int16_t hotspotX;
    int16_t hotspotY;
    int32_t pitch;  // bytes per run-format row
    int32_t key;    // transparent colour index, -1 for opaque
    uint8_t bytesPerPixel;
    const char* name;  // from the archive, or null
};

// The slot of a pattern that exists, else null (out of range or empty).
const PatternEntry* PatGetEntry(int number);
// One more than the highest slot in use.
int PatGetCount();
// The pattern's 256-entry palette, or null when the pattern does not exist.
const RGBQUAD* PatGetPalette(int number);

// Registers the archive file at numbers first.. (at most count patterns); returns how many
// were registered (0 on failure). With first < 0 only reads the header: the archive's pattern
// count, or -1.
int PatEntryDARFile(int first, int count, const std::string& path);
// Registers an archive image already in memory (kind is the source kind, normally
// PAT_SOURCE_ARCHIVE). The image is kept while any of its patterns is used, and dropped when
// nothing was registered. An archive that is damaged anywhere (bad magic, palette offset,
// header lengths, entries or runs that run past their bounds) registers nothing.
int PatEntryDAR(int first, int count, int kind, std::vector<uint8_t> image);

// Creates a pattern of w x h filled with fill, at number (-1: after the last one), with the
// palette given or that of the highest existing pattern; key -1 makes it opaque. view receives
// the pattern's pixels as PatLock gives them (the caller unlocks). Returns the number or -1.
int PatAlloc2(PlexaView* view, int number, int w, int h, const RGBQUAD* palette, int fill, int key);
// PatAlloc2 without palette, unlocked at once.
int PatAlloc(int number, int w, int h, int fill, int key);
// Gives the pattern's pixels for editing (decoding a keyed pattern into raw pixels first).
int PatLock(PlexaView* view, int number);
// Ends editing; a keyed pattern is re-encoded. 1 if the view belonged to the pattern.
int PatUnlock(const PlexaView& view, int number);
// Builds the run-format rows of a slot from its raw pixels; 1 on success.
int PatBuildDAR(PatternEntry* slot);
// Re-encodes a pattern from its raw pixels (moving an archive pattern to the run-time
// source); 0 when building the rows failed.
int PatRebuildDAR(int number);
void PatFree(int number);
// Frees every pattern from first (at least 0) to the last one.
void PatFreeAll(int first);
// Fills the rectangle, cut to the view's clip rectangle, with c; 1 if anything was filled.
int PatFillRect(const PlexaView& view, const RECT& rect, int c);
