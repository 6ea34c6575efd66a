#include "core/FrameRate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One frame of the main loop: work takes workMs, then the draw step waits out
// the frame (not on movie frames) and measures; idle passes wait only.
struct Frame {
    int workMs;
    enum Kind { Drawn, Movie, Idle } kind = Drawn;
};

struct Case {
    std::string name;
    std::vector<Frame> frames;
    int frameDelta;
    int load;
    int average;
};

std::vector<Frame> Repeat(int count, Frame f) { return std::vector<Frame>(count, f); }
std::vector<Frame> Join(std::vector<Frame> a, const std::vector<Frame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FrameRate, FrameLengthsGiveFrameDeltaAndLoad) {
    const std::vector<Case> cases = {
        // Short frames are stretched to the nominal 20 ms: load exactly 100.
        {"short frames", Repeat(20, {5}), 20, 100, 20},
        {"frames of 0 ms", Repeat(3, {0}), 20, 100, 20},
        {"exactly 20 ms", Repeat(20, {20}), 20, 100, 20},
        // Late frames are measured as they are; 16 of them fill the ring.
        {"30 ms frames", Repeat(16, {30}), 30, 150, 30},
        {"one 30 ms frame", {{30}}, 30, 100, 20},  // (15 x 20 + 30) / 16 = 20
        {"half 30, half 20", Join(Repeat(8, {30}), Repeat(8, {5})), 20, 125, 25},
        // The load never exceeds its cap.
        {"100 ms frames", Repeat(16, {100}), 100, 199, 100},
        {"exactly 200 ms", Repeat(16, {200}), 200, 199, 200},
        // A gap of more than 200 ms (a dragged window) counts as the nominal time.
        {"one second gap", Join(Repeat(3, {5}), {{1000}}), 20, 100, 20},
        {"201 ms", {{201}}, 20, 100, 20},
        // Movie frames do not wait, so the elapsed time stands still.
        {"movie frame", Join(Repeat(3, {5}), {{5, Frame::Movie}}), 0, 90, 18},
        {"frame after a movie", Join(Repeat(3, {5}), {{5, Frame::Movie}, {5}}), 20, 90, 18},
        // Idle passes wait but do not measure: the next drawn frame spans them.
        {"after two idle passes", {{5, Frame::Idle}, {5, Frame::Idle}, {5}}, 60, 110, 22},
        {"after many idle passes", Join(Repeat(11, {5, Frame::Idle}), {{5}}), 20, 100, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vld::FakeClock clock;
        ZFrameRate rate;
        rate.Start(&clock);
        rate.SetFramesPerSecond(50);
        for (const Frame& f : c.frames) {
            clock.AdvanceMs(f.workMs);
            if (f.kind != Frame::Movie) rate.Wait();
            if (f.kind != Frame::Idle) rate.Measure();
        }
        EXPECT_EQ(rate.FrameDelta, c.frameDelta);
        EXPECT_EQ(rate.GetLoad(), c.load);
        EXPECT_EQ(rate.GetAverage(), c.average);
    }
}

TEST(FrameRate, FiftyFramesPerSecondIsExact) {
    vld::FakeClock clock;
    ZFrameRate rate;
    rate.Start(&clock);
    rate.SetFramesPerSecond(50);
    int64_t start = clock.NowNs();
    for (int i = 0; i < 500; ++i) {
        clock.AdvanceMs(i % 7);  // uneven work, always shorter than a frame
        rate.Wait();
        rate.Measure();
        ASSERT_EQ(rate.FrameDelta, 20);
    }
    EXPECT_EQ(clock.NowNs() - start, int64_t{500} * 20 * 1000000);  // 10 s, 50.00 fps
}

TEST(FrameRate, FramesPerSecondToFrameTime) {
    const std::vector<std::pair<int, int>> cases = {{50, 20}, {60, 16}, {30, 33}, {1000, 1}};
    for (auto [fps, ms] : cases) {
        vld::FakeClock clock;
        ZFrameRate rate;
        rate.Start(&clock);
        rate.SetFramesPerSecond(fps);
        EXPECT_EQ(rate.GetFrameTime(), ms) << fps;
        EXPECT_EQ(rate.FrameDelta, ms);
        EXPECT_EQ(rate.GetLoad(), 100);
    }
    ZFrameRate rate;  // before Start: nominal 50 ms, and nonsense rates are refused
    EXPECT_EQ(rate.GetFrameTime(), 50);
    rate.SetFramesPerSecond(0);
    rate.SetFramesPerSecond(2000);  // 1000 / 2000 = 0 ms
    EXPECT_EQ(rate.GetFrameTime(), 50);
}

TEST(FrameRate, RestartForgetsThePast) {
    vld::FakeClock clock;
    ZFrameRate rate;
    rate.Start(&clock);
    rate.SetFramesPerSecond(50);
    for (int i = 0; i < 16; ++i) {
        clock.AdvanceMs(100);
        rate.Wait();
        rate.Measure();
    }
    ASSERT_EQ(rate.GetLoad(), 199);
    rate.Restart();
    EXPECT_EQ(rate.FrameDelta, 20);
    EXPECT_EQ(rate.GetLoad(), 100);
    clock.AdvanceMs(5);
    rate.Wait();
    rate.Measure();
    EXPECT_EQ(rate.FrameDelta, 20);
    EXPECT_EQ(rate.GetAverage(), 20);
}

}  // namespace
