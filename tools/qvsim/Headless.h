#pragma once
// What a headless run of the game core stands on instead of the program's window: a 640 x 480
// display over the real pattern archive, a frame that shows nothing, and a host that keeps the
// game's message boxes and its requests to close instead of showing them.

#include <string>
#include <vector>

#include "base/Host.h"
#include "game/Game.h"
#include "plexa/Plexa.h"

// The folder holding data/ (the pattern archive, the effects, the fonts file). The program's
// own rule finds it beside an installed or built program; the tools live one level further
// down the build tree, so the build tree's root is tried as well. Empty when none has the
// pattern archive.
std::string FindDataRoot(const std::string& given = {});

// The display and the window as the game sees them. The display and the pattern table are the
// process's; one of these at a time.
class CHeadlessFrame : public IGameFrame {
public:
    // Registers the archive at dataRoot + "data/bmps.dar" as patterns 0..167 and sizes the
    // display from pattern 0's palette. IsReady tells whether the archive was there.
    explicit CHeadlessFrame(const std::string& dataRoot);
    ~CHeadlessFrame() override;
    CHeadlessFrame(const CHeadlessFrame&) = delete;
    CHeadlessFrame& operator=(const CHeadlessFrame&) = delete;

    bool IsReady() const { return m_nRegistered == 168; }
    PLEXA* GetDisplay() override { return &m_display; }
    void PresentNow() override {}
    CKeyTable* GetKeyTable() override { return nullptr; }

private:
    PLEXA m_display{};
    int m_nRegistered = 0;
};

// Message boxes are kept (and echoed to standard error), a close request is remembered, and
// time stands still. Installed for its lifetime.
class CHeadlessHost : public IHost {
public:
    CHeadlessHost() { SetHost(this); }
    ~CHeadlessHost() override { SetHost(nullptr); }
    CHeadlessHost(const CHeadlessHost&) = delete;
    CHeadlessHost& operator=(const CHeadlessHost&) = delete;

    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PostClose() override { closeRequested = true; }
    uint32_t GetTime() override { return 0; }
    void Sleep(uint32_t) override {}

    std::vector<std::string> messages;
    bool closeRequested = false;
    bool echo = true;
};

// Points XDG_DATA_HOME at a fresh folder of its own for its lifetime, so that the stage set's
// saved progress of a headless run never touches the user's, and removes it afterwards.
class CPrivateDataHome {
public:
    CPrivateDataHome();
    ~CPrivateDataHome();
    CPrivateDataHome(const CPrivateDataHome&) = delete;
    CPrivateDataHome& operator=(const CPrivateDataHome&) = delete;
    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
    std::string m_strOld;
    bool m_bHadOld = false;
};
