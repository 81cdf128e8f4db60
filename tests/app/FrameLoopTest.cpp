// The paced loop against a clock the test moves: the ticks of a pass, sleeping to the
// deadline, catch-up, the dropped backlog, resync, the late count; and the FPS windows.

#include <gtest/gtest.h>

#include <vector>

#include "app/FrameLoop.h"
#include "headless/RecordingHost.h"

namespace {

// A loop whose ticks and frames cost the time the test sets, on the recording host's clock.
class TestLoop : public CFrameLoop {
public:
    explicit TestLoop(CRecordingHost& host) : m_host(host) { SetTickPeriod(10); }
    int ticks = 0;
    int frames = 0;
    int presents = 0;
    int fits = 0;
    uint32_t tickCost = 0;
    uint32_t renderCost = 0;
    bool display = true;
    // Ticks of each pass, drawn or not.
    std::vector<int> ticksPerPass;

    int Pass() {
        const int before = ticks;
        const int r = RunPass();
        ticksPerPass.push_back(ticks - before);
        return r;
    }

protected:
    void FitWindow() override { ++fits; }
    void OnTick() override {
        ++ticks;
        m_host.now += tickCost;
    }
    void OnRender() override {
        ++frames;
        m_host.now += renderCost;
    }
    bool HasDisplay() const override { return display; }
    void PresentToWindow() override { ++presents; }

private:
    CRecordingHost& m_host;
};

class FrameLoopTest : public ::testing::Test {
protected:
    CRecordingHost host;
    TestLoop loop{host};
};

TEST_F(FrameLoopTest, StoppedLoopDoesNothing) {
    loop.SetTickPeriod(-1);
    EXPECT_EQ(loop.RunPass(), 0);
    loop.SetTickPeriod(10);
    loop.SetAppActive(false);
    EXPECT_EQ(loop.RunPass(), 0);
    EXPECT_EQ(loop.ticks, 0);
    EXPECT_EQ(loop.frames, 0);
    EXPECT_EQ(host.slept, 0u);
}

TEST_F(FrameLoopTest, FitHappensAtTheStartOfThePassEvenWhenStopped) {
    loop.SetAppActive(false);
    loop.RequestFit();
    loop.RunPass();
    loop.RunPass();
    EXPECT_EQ(loop.fits, 1);
}

TEST_F(FrameLoopTest, FirstPassResyncsThenSleepsToEachDeadline) {
    host.now = 5000;
    loop.renderCost = 3;
    EXPECT_EQ(loop.Pass(), 1);  // resync: the clock starts now, no sleep
    EXPECT_EQ(host.slept, 0u);
    EXPECT_EQ(loop.GetNextDeadline(), 5003u);
    EXPECT_FALSE(loop.IsResyncPending());

    EXPECT_EQ(loop.Pass(), 1);
    // Deadline 5013; the frame took 3 ms, so the pass sleeps the other 7.
    EXPECT_EQ(host.slept, 7u);
    EXPECT_EQ(host.now, 5013u);
    for (int i = 0; i < 98; ++i) loop.Pass();
    // 100 passes after the first: one second, 100 ticks and 100 frames.
    EXPECT_EQ(host.now, 5003u + 99 * 10);
    EXPECT_EQ(loop.ticks, 100);
    EXPECT_EQ(loop.frames, 100);
    EXPECT_EQ(loop.presents, 100);
    EXPECT_EQ(loop.GetLateCount(), 0);
}

// Below full speed the period is no whole number of milliseconds: the loop keeps its deadlines in
// microseconds and carries the rest, so a second holds exactly speed ticks.
TEST_F(FrameLoopTest, ASlowerSpeedStretchesThePeriodWithoutDrift) {
    for (int speed : {90, 80, 70}) {
        SCOPED_TRACE(speed);
        loop.SetSpeedPercent(speed);
        EXPECT_TRUE(loop.IsResyncPending());
        loop.Pass();  // resync
        const uint64_t start = host.GetMicroseconds();
        const int ticks = loop.ticks;
        host.sleptMicros = 0;
        for (int i = 0; i < speed; ++i) loop.Pass();
        EXPECT_EQ(host.GetMicroseconds() - start, 1000000u);
        EXPECT_EQ(loop.ticks - ticks, speed);
        EXPECT_EQ(host.sleptMicros, 1000000u);
        EXPECT_EQ(host.slept, 0u) << "no millisecond sleeps";
    }
    // A pass that starts three periods late runs its own tick and catches up the other two
    // without drawing, as at full speed.
    loop.SetSpeedPercent(70);
    loop.Pass();
    loop.Pass();
    const int frames = loop.frames;
    host.AdvanceMicroseconds(3 * 14286 + 100);
    loop.ticksPerPass.clear();
    loop.Pass();
    loop.Pass();
    EXPECT_EQ(loop.ticksPerPass, (std::vector<int>{3, 1}));
    EXPECT_EQ(loop.frames, frames + 2);
    EXPECT_EQ(loop.GetCatchUpPasses(), 1);
    // Back at full speed the millisecond loop is as it always was.
    loop.SetSpeedPercent(100);
    loop.Pass();
    const uint32_t slept = host.slept;
    loop.Pass();
    EXPECT_EQ(host.slept - slept, 10u);
}

TEST_F(FrameLoopTest, NoDisplayMeansNoDrawingButTheSameTicks) {
    loop.display = false;
    loop.Pass();
    loop.Pass();
    EXPECT_EQ(loop.ticks, 2);
    EXPECT_EQ(loop.frames, 0);
    EXPECT_EQ(loop.presents, 0);
}

TEST_F(FrameLoopTest, RenderIntervalTicksSeveralTimesPerFrame) {
    loop.SetRenderInterval(3);
    loop.Pass();
    loop.Pass();
    EXPECT_EQ(loop.ticks, 6);
    EXPECT_EQ(loop.frames, 2);
    // Three ticks of 10 ms per pass.
    EXPECT_EQ(host.slept, 30u);
}

TEST_F(FrameLoopTest, LatePassCatchesUpWithoutDrawing) {
    loop.Pass();           // resync at 0
    loop.renderCost = 45;  // one slow frame
    loop.Pass();
    // Deadline 10, now 45: 3 whole periods behind, caught up without drawing.
    EXPECT_EQ(loop.ticksPerPass.back(), 1 + 3);
    EXPECT_EQ(loop.frames, 2);
    EXPECT_EQ(loop.GetNextDeadline(), 40u);
    EXPECT_EQ(loop.GetLateCount(), 0);
    loop.renderCost = 0;
    loop.Pass();  // deadline 50, now 45: back on time
    EXPECT_EQ(host.slept, 5u);
}

TEST_F(FrameLoopTest, CatchUpIsCappedAndTheBacklogDropped) {
    loop.SetRenderInterval(2);
    loop.Pass();       // resync
    host.now += 1000;  // the machine stalled for a second
    loop.Pass();
    // Two ticks of the pass, then at most 8 x 2 catch-up ticks; the rest of the second is lost.
    EXPECT_EQ(loop.ticksPerPass.back(), 2 + 16);
    EXPECT_EQ(loop.GetLateCount(), 1);
    EXPECT_EQ(loop.GetNextDeadline(), host.now);
    // The next pass is due one interval later and sleeps for it.
    host.slept = 0;
    loop.Pass();
    EXPECT_EQ(host.slept, 20u);
    EXPECT_EQ(loop.GetLateCount(), 0);
}

TEST_F(FrameLoopTest, LateCountGrowsOnlyWhileTheLimitIsHit) {
    loop.Pass();
    loop.renderCost = 200;  // far slower than 8 ticks' worth
    loop.Pass();
    loop.Pass();
    loop.Pass();
    EXPECT_EQ(loop.GetLateCount(), 3);
    // Exactly the limit is still caught up in full and ends the run of late passes.
    loop.renderCost = 90;
    loop.Pass();
    EXPECT_EQ(loop.ticksPerPass.back(), 1 + 8);
    EXPECT_EQ(loop.GetLateCount(), 0);
}

TEST_F(FrameLoopTest, ResyncAfterAPauseStartsFromNowWithoutABurst) {
    loop.Pass();
    loop.Pass();
    loop.SetAppActive(false);
    host.now += 60000;  // a minute in the background
    EXPECT_EQ(loop.RunPass(), 0);
    loop.SetAppActive(true);
    loop.Resync();
    const int before = loop.ticks;
    loop.Pass();
    EXPECT_EQ(loop.ticks - before, 1);
    EXPECT_EQ(loop.GetNextDeadline(), host.now);
    loop.Pass();
    EXPECT_EQ(loop.ticks - before, 2);
}

TEST_F(FrameLoopTest, DeadlinesAcrossTheClockWrapAreStillNearNow) {
    host.now = 0xFFFFFFF0u;
    loop.Pass();  // resync: deadline 0xFFFFFFF0
    // A slow frame takes the clock past the wrap while the deadline (0xFFFFFFFA) is still
    // before it: the pass is 10 ms late, not 49 days early.
    loop.renderCost = 20;
    loop.Pass();
    EXPECT_EQ(host.slept, 0u);
    EXPECT_EQ(loop.ticksPerPass.back(), 1 + 1);
    EXPECT_EQ(loop.GetNextDeadline(), 4u);
    // And a deadline after the wrap with the clock still before it is a short sleep.
    loop.renderCost = 0;
    host.now = 0xFFFFFFF8u;
    loop.Resync();
    loop.Pass();
    loop.Pass();
    EXPECT_EQ(host.slept, 10u);
    EXPECT_EQ(host.now, 2u);
}

TEST(FpsCounterTest, CountsFramesOfTheLastFullSecond) {
    CFpsCounter fps;
    uint32_t now = 123456;
    // The first tick takes the stamp from 0 to now, however long the machine has been up.
    fps.CountTick(now);
    EXPECT_EQ(fps.GetStamp(), now);
    EXPECT_EQ(fps.GetShownFps(), 0);
    const uint32_t start = now;
    // One second of 100 ticks with a frame every second tick.
    for (int i = 1; i <= 100; ++i) {
        now = start + static_cast<uint32_t>(i) * 10;
        fps.CountTick(now);
        if (i % 2 == 0) fps.CountFrame();
    }
    // At start + 1000 the window is not over yet (it ends strictly after a second).
    EXPECT_EQ(fps.GetShownFps(), 0);
    fps.CountTick(start + 1001);
    EXPECT_EQ(fps.GetStamp(), start + 1000);
    EXPECT_EQ(fps.GetShownFps(), 50);
    EXPECT_EQ(fps.GetShownTps(), 101);
}

TEST(FpsCounterTest, RestartsAtNowAfterALongGap) {
    CFpsCounter fps;
    fps.CountTick(10000);
    fps.CountFrame();
    fps.CountTick(15000);  // five seconds without a tick
    EXPECT_EQ(fps.GetStamp(), 15000u);
    EXPECT_EQ(fps.GetShownFps(), 1);
    // A gap of between one and two seconds moves the window on by exactly one second.
    fps.CountTick(16500);
    EXPECT_EQ(fps.GetStamp(), 16000u);
}

}  // namespace
