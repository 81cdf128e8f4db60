#pragma once
// The host the game reaches the platform through: wx message boxes owned by the main frame,
// a close carried out from the idle loop, the monotonic clock and a real sleep.

#include "base/Host.h"

class CPlexaFrame;

class CWxHost : public IHost {
public:
    // The frame that owns message boxes and receives close requests; null before it exists
    // and after it is gone.
    void SetFrame(CPlexaFrame* frame) { m_pFrame = frame; }
    CPlexaFrame* GetFrame() const { return m_pFrame; }

    // Pauses the game loop while the box is up, so no tick runs under it.
    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PostClose() override;
    uint32_t GetTime() override;
    void Sleep(uint32_t milliseconds) override;

private:
    CPlexaFrame* m_pFrame = nullptr;
};

// With the game's trace on, every message is also written to standard error as a
// "message: <caption>: <text>" line (line breaks shown as "\n"), for tests and bug reports.
void TraceMessage(const std::string& caption, const std::string& text);
