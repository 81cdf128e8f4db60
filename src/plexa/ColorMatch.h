#pragma once
// Colour matching: finds, for wanted colours, a close entry of a 256-colour palette.
//
// The search is narrowed rather than exhaustive: palette entries are listed by red, and a
// search only walks the entries whose red lies within the spread (largest channel difference)
// of the best entry found so far, starting from a candidate the caller suggests. It always
// finds an entry that equals the wanted colour when one is listed, but elsewhere it may settle
// on an entry that is not the nearest. Entries 8, 9, 246 and 247 are
// never listed (they may be changed by the system on 8-bit screens), so they are found only
// when given as the starting candidate.

#include <cstdint>

#include "plexa/Plexa.h"

// The palette entries that the colour index never lists.
inline constexpr bool PlexaColorMatchUnlisted(int k) {
    return k == 8 || k == 9 || k == 246 || k == 247;
}

struct PlexaColorIndex {
    // Palette indices ordered by red (and by index within one red); count entries are used.
    uint8_t list[256];
    // start[r]: the list position of the first entry whose red is at least r (r = 0..255);
    // start[256] is the end mark 256.
    uint16_t start[257];
    // How many entries are listed (252 for any palette).
    int count;
};

// Builds the index for the palette. A null palette or index reports error -6
// "PlexaColorMatchInit" and does nothing.
void PlexaColorMatchInit(const RGBQUAD* palette, PlexaColorIndex* index);

// For each position i from first to last (cut to 0..255), matches colours[i] (blue, green and
// red) and writes the palette index found to out[i]. The search starts from the colour's
// reserved byte when useCandidates, else from index i. A null output reports error -6
// "PlexaColorMatch" and does nothing; so does a null palette, index or colour list.
void PlexaColorMatch(uint8_t* out, int first, int last, const RGBQUAD* palette,
                     const PlexaColorIndex* index, const RGBQUAD* colours, bool useCandidates);
