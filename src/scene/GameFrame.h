#pragma once
// What the game needs of the window that shows it, and the pattern archive every window (the
// program's, or a headless one) registers before the game starts.

#include <string>

struct PLEXA;
class CKeyTable;

// The archive supplies exactly the patterns 0..167; 168 is the work pattern that text is
// rendered into, and 169 on are the text patterns made at run time.
inline constexpr int kArchivePatternCount = 168;
inline constexpr int kFirstTextPattern = kArchivePatternCount + 1;

// Registers the pattern archive file at path as patterns 0 onward. False (with whatever was
// registered left in the table) when it is missing or holds another number of patterns.
bool RegisterPatternArchive(const std::string& path);

class IGameFrame {
public:
    virtual ~IGameFrame() = default;
    // The display everything is drawn into; set up (palette and size) before CGame::Init.
    virtual PLEXA* GetDisplay() = 0;
    // Shows the display's picture now, outside the paced loop: the colour tables are built
    // before the loop runs and block it, so their progress text has to be put on screen at
    // once.
    virtual void PresentNow() = 0;
    // The key table the window's key events fill; null for no keyboard.
    virtual CKeyTable* GetKeyTable() = 0;

protected:
    IGameFrame() = default;
    IGameFrame(const IGameFrame&) = default;
    IGameFrame& operator=(const IGameFrame&) = default;
};
