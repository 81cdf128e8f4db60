#pragma once
// The program's icon, made from the artwork it loads: the winged ball, on a transparent
// square.

#include <wx/icon.h>

// Pattern number's picture fitted into a size x size square with its aspect kept, its key
// colour transparent. An invalid icon when the pattern does not exist or cannot be read.
wxIcon MakePatternIcon(int number, int size);

// The ball facing left.
inline constexpr int kIconPattern = 26;
