#include "app/FrameLoop.h"

#include "base/Host.h"

namespace {

// Clock values wrap at 2^32 (about 49.7 days), so "later than" is the sign of the difference.
// A plain unsigned comparison would, across the wrap, take a deadline just before it for one
// about 49 days ahead and sleep that long.
int32_t Diff(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}

}  // namespace

int CFrameLoop::RunPass() {
    if (m_bResizePending) {
        FitWindow();
        m_bResizePending = false;
    }
    if (!m_bActive || m_nTickPeriod < 0) return 0;
    if (m_nSpeed != 100) return RunSlowerPass();

    const int n = m_nRenderInterval;
    const int limit = 8 * n;
    for (int i = 0; i < n; ++i) OnTick();
    m_nNextDeadline += static_cast<uint32_t>(n * m_nTickPeriod);

    if (HasDisplay()) {
        OnRender();
        PresentToWindow();
    }

    const uint32_t now = Host().GetTime();
    if (m_bResync) {
        m_bResync = false;
        m_nNextDeadline = now;
        return 1;
    }
    if (Diff(m_nNextDeadline, now) >= 0) {
        if (m_nNextDeadline != now) Host().Sleep(m_nNextDeadline - now);
        m_nLateCount = 0;
        return 1;
    }

    // Behind: catch up without drawing, at most limit ticks; the rest of the backlog is dropped.
    const uint32_t behind = now - m_nNextDeadline;
    const uint32_t k = m_nTickPeriod > 0 ? behind / static_cast<uint32_t>(m_nTickPeriod) : 0;
    if (k > 0) ++m_nCatchUpPasses;
    if (k > static_cast<uint32_t>(limit)) {
        for (int i = 0; i < limit; ++i) OnTick();
        ++m_nLateCount;
        m_nNextDeadline = now;
    } else {
        for (uint32_t i = 0; i < k; ++i) OnTick();
        m_nNextDeadline += k * static_cast<uint32_t>(m_nTickPeriod);
        m_nLateCount = 0;
    }
    return 1;
}

void CFrameLoop::SetSpeedPercent(int percent) {
    if (percent < 1) percent = 1;
    if (percent > 100) percent = 100;
    if (percent == m_nSpeed) return;
    m_nSpeed = percent;
    m_bResync = true;
}

void CFrameLoop::AdvanceDeadline(uint64_t ticks) {
    // period x 100 / speed, in microseconds: ticks x period x 1000 x 100 / speed, with the rest
    // carried so that the deadlines never drift.
    const uint64_t total = ticks * static_cast<uint64_t>(m_nTickPeriod) * 100000 + m_nDeadlineRest;
    m_nDeadlineMicros += total / static_cast<uint64_t>(m_nSpeed);
    m_nDeadlineRest = total % static_cast<uint64_t>(m_nSpeed);
}

int CFrameLoop::RunSlowerPass() {
    const int n = m_nRenderInterval;
    const int limit = 8 * n;
    for (int i = 0; i < n; ++i) OnTick();
    AdvanceDeadline(static_cast<uint64_t>(n));

    if (HasDisplay()) {
        OnRender();
        PresentToWindow();
    }

    const uint64_t now = Host().GetMicroseconds();
    if (m_bResync) {
        m_bResync = false;
        m_nDeadlineMicros = now;
        m_nDeadlineRest = 0;
        return 1;
    }
    if (m_nDeadlineMicros >= now) {
        if (m_nDeadlineMicros != now) Host().SleepMicroseconds(m_nDeadlineMicros - now);
        m_nLateCount = 0;
        return 1;
    }

    // Behind by k whole periods: catch up as at full speed.
    const uint64_t periodScaled = static_cast<uint64_t>(m_nTickPeriod) * 100000;  // x speed
    const uint64_t k =
        m_nTickPeriod > 0
            ? ((now - m_nDeadlineMicros) * static_cast<uint64_t>(m_nSpeed)) / periodScaled
            : 0;
    if (k > 0) ++m_nCatchUpPasses;
    if (k > static_cast<uint64_t>(limit)) {
        for (int i = 0; i < limit; ++i) OnTick();
        ++m_nLateCount;
        m_nDeadlineMicros = now;
        m_nDeadlineRest = 0;
    } else {
        for (uint64_t i = 0; i < k; ++i) OnTick();
        AdvanceDeadline(k);
        m_nLateCount = 0;
    }
    return 1;
}

void CFpsCounter::CountTick(uint32_t now) {
    // Plain unsigned comparisons: the stamp starts at 0, and the first tick must take it to now
    // however long the machine has been up. Across the clock's wrap this misreads one second
    // of the display at most.
    if (m_nStamp + 1000 < now) {
        const uint32_t old = m_nStamp;
        m_nStamp += 1000;
        if (old + 2000 < now) m_nStamp = now;
        m_nShownFps = m_nRenderCount;
        m_nShownTps = m_nTickCount;
        m_nRenderCount = 0;
        m_nTickCount = 0;
    }
    ++m_nTickCount;
}
