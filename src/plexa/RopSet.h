#pragma once
// The game's colour-mixing tables: eight translucency tables and two colour maps, built once
// at start-up for the display's palette and cached on disk, since computing the six blended
// tables takes a noticeable moment.
//
// Cache folder (RopCacheDirectory()): "keyfile.dat" holds u32 1000, u32 8, the 1024-byte
// palette the tables were made for and the CRC-32 of each of tables 1..6 (u32 each, all
// little-endian); "trans01.rop" .. "trans06.rop" hold the 65536 bytes of tables 1..6. A table
// is taken from its file only when the key file matches the palette and the file's first
// 65536 bytes give the table's checksum; otherwise it is computed and written. Every file is
// replaced whole, so a full disk or a kill leaves the old file or the new one.

#include <cstdint>
#include <functional>
#include <string>

#include "plexa/Plexa.h"

// Where the cache lives: the "rop" folder in the user's data directory, ending with '/'.
std::string RopCacheDirectory();

struct RopSet {
    // Translucency 0 %, 14 %, 28 %, 42 %, 57 %, 71 %, 85 % and 100 %: table k (1..6) blends
    // 100 * k / 7 percent of the source over the target; table 0 leaves the target as it is
    // and table 7 copies the source.
    uint8_t* tables[8];
    uint8_t grayscale[256];  // every index to the grey of its brightness
    uint8_t halfDark[256];   // every index to its colour halfway to black

    // Shows a progress line ("ROP作成中...k/6") while a table is being computed; the build
    // blocks its caller, so the text has to be drawn and shown at once.
    using Progress = std::function<void(const std::string& text)>;

    // Allocates the eight tables (CreateRop) and sets both maps to the identity.
    RopSet();
    ~RopSet();
    RopSet(const RopSet&) = delete;
    RopSet& operator=(const RopSet&) = delete;

    // Frees the eight tables now (the owner ends them at a fixed point of its shutdown).
    void Free();

    // Fills tables and maps for the palette, from the cache in cacheDir where it is valid,
    // computing and writing what is missing. A cache that cannot be written reports error -4
    // once, with the path that failed, and the computed tables are used all the same.
    void Build(const RGBQUAD palette[256], const std::string& cacheDir, const Progress& progress);

    // The table for an opacity: trunc(opacity * 8) held to 0..7; the address of that table
    // pointer.
    uint8_t* const* Select(double opacity) const;
};
