#pragma once
// The paced game loop, kept apart from the window so that its timing can be tested with a
// clock the test moves. The frame window derives from it and supplies the ticks, the drawing
// and the present; the clock and the sleep come from the host.

#include <cstdint>

class CFrameLoop {
public:
    virtual ~CFrameLoop() = default;

    // One pass of the loop: the ticks of one render interval, one drawn and presented frame,
    // then a real sleep until the next deadline, or catch-up ticks without drawing when the
    // pass came late. Returns 1 while the loop should keep running, 0 when it is stopped
    // (inactive, or no tick period).
    int RunPass();

    // The next pass restarts the timing at "now" instead of catching up: for anything that may
    // have stopped time for a while (start, activation, menus, dialogs, full screen).
    void Resync() { m_bResync = true; }
    bool IsResyncPending() const { return m_bResync; }

    // A negative period stops the loop.
    int GetTickPeriod() const { return m_nTickPeriod; }
    void SetTickPeriod(int milliseconds) { m_nTickPeriod = milliseconds; }

    // The game speed in percent (1 to 100). At 100 the loop runs its ticks on the period in
    // milliseconds; below, the period is stretched to period x 100 / speed and kept in
    // microseconds, since it is no longer a whole number of milliseconds (10 ms at 70 % is
    // 14285.7 us). A change restarts the timing as a resync does.
    int GetSpeedPercent() const { return m_nSpeed; }
    void SetSpeedPercent(int percent);

    bool IsAppActive() const { return m_bActive; }
    void SetAppActive(bool active) { m_bActive = active; }

    // Logic ticks per pass, 1 to 8.
    int GetRenderInterval() const { return m_nRenderInterval; }
    void SetRenderInterval(int ticks) { m_nRenderInterval = ticks; }

    // Consecutive passes that hit the catch-up limit.
    int GetLateCount() const { return m_nLateCount; }
    // Passes that came after their deadline by a tick or more and ran catch-up ticks, since the
    // loop was made: how often the machine could not keep up.
    int64_t GetCatchUpPasses() const { return m_nCatchUpPasses; }
    uint32_t GetNextDeadline() const { return m_nNextDeadline; }

    // The window is fitted to the display size at the start of the next pass.
    void RequestFit() { m_bResizePending = true; }

protected:
    virtual void FitWindow() {}
    virtual void OnTick() {}
    virtual void OnRender() {}
    // Whether there is a display to draw into and present.
    virtual bool HasDisplay() const { return false; }
    // Shows the display's picture in the window.
    virtual void PresentToWindow() {}

private:
    // The pass at a speed below 100: the same steps on the microsecond clock.
    int RunSlowerPass();
    // Moves the microsecond deadline on by ticks periods.
    void AdvanceDeadline(uint64_t ticks);

    bool m_bResizePending = false;
    uint32_t m_nNextDeadline = 0;
    bool m_bResync = true;
    int m_nTickPeriod = -1;
    bool m_bActive = true;
    int m_nRenderInterval = 1;
    int m_nLateCount = 0;
    int m_nSpeed = 100;
    uint64_t m_nDeadlineMicros = 0;
    // The deadline's fraction of a microsecond, in 1/speed microseconds.
    uint64_t m_nDeadlineRest = 0;
    int64_t m_nCatchUpPasses = 0;
};

// Frames and ticks counted over one-second windows of the clock, for the FPS display.
class CFpsCounter {
public:
    void Reset() { *this = CFpsCounter{}; }
    // At the start of every tick: closes the counting window once a second has passed (and
    // restarts it at now when the clock has run more than a second ahead of it), then counts
    // the tick.
    void CountTick(uint32_t now);
    void CountFrame() { ++m_nRenderCount; }

    int GetShownFps() const { return m_nShownFps; }
    int GetShownTps() const { return m_nShownTps; }
    uint32_t GetStamp() const { return m_nStamp; }

private:
    uint32_t m_nStamp = 0;
    int m_nShownFps = 0;
    int m_nShownTps = 0;
    int m_nRenderCount = 0;
    int m_nTickCount = 0;
};
