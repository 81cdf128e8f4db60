#pragma once
// Pictures of an archive for people to look at: a numbered contact sheet and a mock play
// screen composed the way the game places its patterns.

#include <string>

#include "DarFile.h"

namespace darc {

// Every pattern in number order with its number and size; transparent pixels on a checker.
void WriteContactSheet(const DarArchive& archive, const std::string& pngPath, int scale);

// A 640 × 480 play screen: background, floor, blocks of all three styles with their slopes,
// a winged ball, the player and a shot, golds, a hazard, fans, a launcher, an extra life,
// the status panel and a banner. Needs the full set of 168 patterns.
void WriteMockScene(const DarArchive& archive, const std::string& pngPath, int scale);

// The title menu, the pause menu, the ending and the intro (with a message box below it),
// composed the same way, for checking those layouts.
void WriteMockTitle(const DarArchive& archive, const std::string& pngPath, int scale);
void WriteMockPause(const DarArchive& archive, const std::string& pngPath, int scale);
void WriteMockEnding(const DarArchive& archive, const std::string& pngPath, int scale);
void WriteMockIntro(const DarArchive& archive, const std::string& pngPath, int scale);

}  // namespace darc
