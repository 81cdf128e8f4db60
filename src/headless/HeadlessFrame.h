#pragma once
// The window as the game sees it, without a window: a 640 x 480 display over a pattern archive
// (the real one from the data folder, or an archive image made in memory), a present that only
// counts, and a key table that nothing but the owner presses.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/KeyTable.h"
#include "plexa/Plexa.h"
#include "scene/GameFrame.h"

// The folder holding data/ (the pattern archive, the effects, the fonts file), ending with '/'.
// given, when not empty, is the only one tried. Otherwise the program's own rule finds it beside
// an installed or built program; programs one or two levels down the build tree (tools, tests,
// benchmarks) find the build tree's root as well. Empty when none has the pattern archive.
std::string FindDataRoot(const std::string& given = {});
// The pattern archive inside a data root.
std::string PatternArchiveIn(const std::string& dataRoot);

// The display and the pattern table are the process's: one of these at a time.
class CHeadlessFrame : public IGameFrame {
public:
    // Registers the archive of the data root (PatternArchiveIn) and sizes the display from
    // pattern 0's palette.
    explicit CHeadlessFrame(const std::string& dataRoot);
    // The same over an archive image in memory.
    explicit CHeadlessFrame(std::vector<uint8_t> archiveImage);
    // Ends the display; the last display also frees the patterns.
    ~CHeadlessFrame() override;
    CHeadlessFrame(const CHeadlessFrame&) = delete;
    CHeadlessFrame& operator=(const CHeadlessFrame&) = delete;

    // Whether the archive held exactly the game's patterns.
    bool IsReady() const { return m_bReady; }

    PLEXA* GetDisplay() override { return &display; }
    // Counts, then calls onPresent if set.
    void PresentNow() override;
    // Null unless UseKeyTable was called: no keyboard.
    CKeyTable* GetKeyTable() override { return m_bKeys ? &keys : nullptr; }
    void UseKeyTable() { m_bKeys = true; }

    // Reading the picture: the palette index at (x, y), top row first.
    uint8_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint8_t colour);
    std::vector<uint8_t> Picture() const;
    // Pixels of colour in the rectangle [left, right) x [top, bottom).
    int CountColour(int left, int top, int right, int bottom, int colour) const;

    PLEXA display{};
    int presents = 0;
    std::function<void()> onPresent;
    CKeyTable keys;

private:
    void SizeDisplay();

    bool m_bReady = false;
    bool m_bKeys = false;
};
