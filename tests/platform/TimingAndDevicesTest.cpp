// The frame timer on the fake and the steady clock, the raw input device's
// press edges, and the screen surface through the headless backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/FPSTimer.h"
#include "platform/Headless.h"
#include "platform/InputDevice.h"
#include "platform/Screen.h"

namespace {

TEST(FPSTimer, WaitsOnAbsoluteDeadlinesAndDoesNotMakeUpLateFrames) {
    struct Step {
        int workMs;
        int elapsedAfter;  // frame mark - reset mark
    };
    vld::FakeClock clock;
    CFPSTimer timer(&clock);
    timer.SetFrameTime(20);
    const std::vector<Step> steps = {
        {0, 20}, {19, 40}, {20, 60},  // on time: marks 20 ms apart
        {35, 95},                      // late: the mark becomes now
        {5, 115},                      // and the next deadline counts from it
    };
    for (const Step& s : steps) {
        clock.AdvanceMs(s.workMs);
        timer.WaitFrame();
        EXPECT_EQ(timer.GetElapsed(), s.elapsedAfter);
    }
    timer.ResetElapsed();
    EXPECT_EQ(timer.GetElapsed(), 0);
}

TEST(FPSTimer, FractionalFrameTimesCarryTheRest) {
    vld::FakeClock clock;
    CFPSTimer timer(&clock);  // 60 frames per second: 16.67 ms
    int64_t start = clock.NowMs();
    for (int i = 0; i < 3; ++i) timer.WaitFrame();
    EXPECT_EQ(clock.NowMs() - start, 49);  // 16 + 17 + 16 (3 x 16.666 = 49.99)
    for (int i = 0; i < 57; ++i) timer.WaitFrame();
    EXPECT_EQ(clock.NowMs() - start, 999);
}

TEST(SteadyClock, SleepsUntilTheDeadlineAndNotBefore) {
    vld::SteadyClock clock;
    int64_t before = clock.NowNs();
    clock.SleepUntilNs(before - 1000000);  // a deadline in the past returns at once
    int64_t deadline = clock.NowNs() + 2000000;
    clock.SleepUntilNs(deadline);
    EXPECT_GE(clock.NowNs(), deadline);
    EXPECT_GE(clock.NowNs(), before);
}

TEST(InputDevice, EdgesCountSinceTheLastPoll) {
    vld::InputDevice dev;
    vld::RawInputSnapshot raw;
    // Pressed and released between two polls: not held, but one press.
    dev.FeedKey(vld::scancode::Return, true);
    dev.FeedKey(vld::scancode::Return, false);
    dev.FeedMouseButton(vld::kMouseLeft, true);
    dev.FeedMouseButton(vld::kMouseLeft, false);
    dev.FeedMouseButton(vld::kMouseLeft, true);
    dev.FeedKey(vld::scancode::Tab, true);
    dev.FeedKey(vld::scancode::Tab, true);  // key repeat is no new press
    dev.FeedWheel(1);
    dev.FeedWheel(1);
    dev.FeedMouseMove(300, 200);
    dev.FeedKey(-1, true);      // out of range: ignored
    dev.FeedKey(100000, true);
    dev.Poll(raw);
    EXPECT_FALSE(raw.keyDown[vld::scancode::Return]);
    EXPECT_EQ(raw.keyPresses[vld::scancode::Return], 1);
    EXPECT_TRUE(raw.buttonDown[vld::kMouseLeft]);
    EXPECT_EQ(raw.buttonPresses[vld::kMouseLeft], 2);
    EXPECT_EQ(raw.keyPresses[vld::scancode::Tab], 1);
    EXPECT_EQ(raw.wheel, 2);
    EXPECT_EQ(raw.mouseX, 300);
    EXPECT_EQ(raw.mouseY, 200);
    // The next poll: states stay, edges and wheel are gone.
    dev.Poll(raw);
    EXPECT_TRUE(raw.keyDown[vld::scancode::Tab]);
    EXPECT_EQ(raw.keyPresses[vld::scancode::Tab], 0);
    EXPECT_EQ(raw.buttonPresses[vld::kMouseLeft], 0);
    EXPECT_EQ(raw.wheel, 0);
    // Losing the focus lets everything go.
    dev.ReleaseAll();
    dev.Poll(raw);
    EXPECT_FALSE(raw.keyDown[vld::scancode::Tab]);
    EXPECT_FALSE(raw.buttonDown[vld::kMouseLeft]);
}

TEST(InputDevice, WarpAndCursorGoThroughTheBackendHooks) {
    vld::InputDevice dev;
    std::vector<int> warps;
    std::vector<bool> shows;
    dev.warpHook = [&](int x, int y) { warps.insert(warps.end(), {x, y}); };
    dev.showCursorHook = [&](bool s) { shows.push_back(s); };
    dev.SetMousePos(12, 34);
    dev.ShowCursor(false);
    vld::RawInputSnapshot raw;
    dev.Poll(raw);
    EXPECT_EQ(raw.mouseX, 12);
    EXPECT_EQ(raw.mouseY, 34);
    EXPECT_EQ(warps, (std::vector<int>{12, 34}));
    EXPECT_EQ(shows, (std::vector<bool>{false}));
    EXPECT_FALSE(dev.IsCursorShown());
}

TEST(Screen, BackSurfaceIsPresentedWholeAndModesFollowTheDisplay) {
    auto owned = std::make_unique<vld::HeadlessBackend>();
    vld::HeadlessBackend* hb = owned.get();
    vld::SetBackend(std::move(owned));
    CDIBDraw screen;
    ASSERT_TRUE(screen.SetDisplay(false, 320, 200, 0));
    EXPECT_EQ(screen.GetSurface()->GetPixel(5, 5), 0xFF000000u);  // starts black
    screen.GetSurface()->SetPixel(319, 199, 0xFFABCDEFu);
    screen.Present();
    ASSERT_EQ(hb->PresentedWidth(), 320);
    ASSERT_EQ(hb->PresentedHeight(), 200);
    EXPECT_EQ(hb->Presented()[199 * 320 + 319], 0xFFABCDEFu);

    screen.BeginChangeDisplay();
    EXPECT_FALSE(screen.TestDisplayMode(true, 320, 200, 8));  // no such depth
    EXPECT_TRUE(screen.TestDisplayMode(true, 320, 200, 16));
    screen.EndChangeDisplay();
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetSurface()->GetPixel(319, 199), 0xFFABCDEFu);  // the picture stays

    hb->SetRefuseFullScreen(true);
    ASSERT_TRUE(screen.SetDisplay(false, 320, 200, 0));
    EXPECT_FALSE(screen.SetDisplay(true, 320, 200, 0));
    EXPECT_FALSE(screen.IsFullScreen());

    // The menu bar counts only in full screen, and its change counts once.
    hb->SetRefuseFullScreen(false);
    screen.SetDisplay(true, 320, 200, 0);
    EXPECT_FALSE(screen.UpdateMenuBarState());
    screen.SetMenuBarShown(true);
    EXPECT_TRUE(screen.UpdateMenuBarState());
    EXPECT_TRUE(screen.UpdateMenuBarState());
    screen.SetMenuBarShown(false);
    EXPECT_TRUE(screen.UpdateMenuBarState());  // the pass on which it went away
    EXPECT_FALSE(screen.UpdateMenuBarState());
    vld::SetBackend(nullptr);
}

}  // namespace
