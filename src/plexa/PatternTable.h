#pragma once
// The pattern table itself, for the drawing code inside the library: looking a pattern up is
// part of every draw, so it is an inline check rather than a call.

#include "plexa/Pattern.h"

namespace plexa_detail {

extern PatternEntry g_patternSlots[kPatternSlots];
extern int g_patternCount;

inline const PatternEntry* Slot(int number) {
    return static_cast<unsigned>(number) < static_cast<unsigned>(g_patternCount) &&
                   g_patternSlots[number].header
               ? &g_patternSlots[number]
               : nullptr;
}

}  // namespace plexa_detail
