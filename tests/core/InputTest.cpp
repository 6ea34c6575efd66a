#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Input.h"
#include "platform/Headless.h"
#include "platform/Platform.h"

namespace sc = vld::scancode;

namespace {

struct InputRig {
    vld::InputDevice device;
    vld::FakeClock clock;
    ZInput input{&device, &clock};

    void Frame(int ms = 20) {
        clock.AdvanceMs(ms);
        input.Poll();
    }
    void Tap(int code) {
        device.FeedKey(code, true);
        device.FeedKey(code, false);
    }
};

}  // namespace

TEST(Input, DirectionOfHeldAndPressedArrows) {
    struct Case {
        std::vector<int> keys;
        int direction;
    } cases[] = {
        {{}, 0}, {{sc::Up}, 8}, {{sc::Down}, 2}, {{sc::Left}, 4}, {{sc::Right}, 6},
        {{sc::Up, sc::Right}, 9}, {{sc::Up, sc::Left}, 7}, {{sc::Down, sc::Left}, 1},
        {{sc::Down, sc::Right}, 3}, {{sc::Up, sc::Down}, 0}, {{sc::Left, sc::Right}, 0},
        {{sc::Up, sc::Down, sc::Right}, 6}, {{sc::Kp8, sc::Kp6}, 9}, {{sc::Kp2, sc::Up}, 0},
    };
    for (const auto& c : cases) {
        InputRig rig;
        for (int k : c.keys) rig.device.FeedKey(k, true);
        rig.Frame();
        SCOPED_TRACE(testing::PrintToString(c.keys));
        EXPECT_EQ(rig.input.State().m_DirectionHeld, c.direction);
        EXPECT_EQ(rig.input.FrameDirection(), c.direction);
        // Still held on the next frame: held stays, pressed is gone.
        rig.Frame();
        EXPECT_EQ(rig.input.State().m_DirectionHeld, c.direction);
        EXPECT_EQ(rig.input.FrameDirection(), 0);
    }
}

TEST(Input, JoystickStickAndButtons) {
    InputRig rig;
    rig.device.FeedJoystickPresent(true);
    rig.device.FeedJoyAxis(1, -32768 / 3 + 100);  // within a third: not pushed
    rig.Frame();
    EXPECT_EQ(rig.input.State().m_DirectionHeld, 0);
    rig.device.FeedJoyAxis(1, -20000);
    rig.device.FeedJoyAxis(0, 20000);
    rig.Frame();
    EXPECT_EQ(rig.input.FrameDirection(), 9);
    rig.device.FeedJoyButton(0, true);  // button 1: the left button
    rig.Frame();
    EXPECT_TRUE(rig.input.IsLeftClick());
    EXPECT_TRUE(rig.input.State().m_KeyPressed);
    rig.device.FeedJoyButton(1, true);
    rig.device.FeedJoyButton(1, false);  // button 2 tapped between polls
    rig.Frame();
    EXPECT_FALSE(rig.input.IsLeftClick());
    EXPECT_TRUE(rig.input.IsRightClick());
}

TEST(Input, OnePressPerButtonWhateverFeedsIt) {
    InputRig rig;
    // Mouse click and Return in one frame: one left press.
    rig.device.FeedMouseButton(vld::kMouseLeft, true);
    rig.device.FeedKey(sc::Return, true);
    rig.Frame();
    EXPECT_TRUE(rig.input.IsLeftClick());
    EXPECT_TRUE(rig.input.FrameLeftClick());
    EXPECT_TRUE(rig.input.State().m_LeftHeld);
    // X joins while Return is still down: the left button was already down.
    rig.device.FeedKey(sc::X, true);
    rig.Frame();
    EXPECT_FALSE(rig.input.IsLeftClick());
    EXPECT_TRUE(rig.input.State().m_LeftHeld);

    // Pressed and let go between two polls still counts, once.
    struct Case {
        const char* name;
        std::function<void(InputRig&)> feed;
        bool left, right;
    } cases[] = {
        {"mouse left", [](InputRig& r) { r.device.FeedMouseButton(vld::kMouseLeft, true);
                                         r.device.FeedMouseButton(vld::kMouseLeft, false); }, true, false},
        {"mouse right", [](InputRig& r) { r.device.FeedMouseButton(vld::kMouseRight, true);
                                          r.device.FeedMouseButton(vld::kMouseRight, false); }, false, true},
        {"keypad enter", [](InputRig& r) { r.Tap(sc::KpEnter); }, true, false},
        {"space", [](InputRig& r) { r.Tap(sc::Space); }, false, true},
        {"keypad decimal", [](InputRig& r) { r.Tap(sc::KpPeriod); }, false, true},
        {"z", [](InputRig& r) { r.Tap(sc::Z); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig r;
        c.feed(r);
        r.Frame();
        EXPECT_EQ(r.input.IsLeftClick(), c.left);
        EXPECT_EQ(r.input.IsRightClick(), c.right);
        EXPECT_FALSE(r.input.State().m_LeftHeld || r.input.State().m_RightHeld);
        r.Frame();
        EXPECT_FALSE(r.input.IsLeftClick() || r.input.IsRightClick());
    }
}

TEST(Input, SystemKeyOnlyOnTheFrameF12GoesDown) {
    InputRig rig;
    struct Step {
        std::vector<std::pair<int, bool>> feed;
        int systemKey;
        bool escape;
        bool skip;
    } steps[] = {
        {{{sc::F12, true}}, 0, false, false},                       // F12 alone
        {{{sc::F12, false}, {sc::LShift, true}}, 0, false, false},  // Shift alone
        {{{sc::F12, true}}, 12, false, false},                      // Shift held, F12 goes down
        {{}, 0, false, false},                                      // both still held
        {{{sc::F12, false}, {sc::RCtrl, true}}, 0, false, true},
        {{{sc::F12, true}, {sc::F12, false}, {sc::Escape, true}}, 12, true, true},  // a tap counts
        {{{sc::LShift, false}, {sc::RShift, true}, {sc::F12, true}}, 12, true, true},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        for (auto [code, down] : s.feed) rig.device.FeedKey(code, down);
        rig.Frame();
        EXPECT_EQ(rig.input.GetSystemKey(), s.systemKey);
        EXPECT_EQ(rig.input.IsEscapeHeld(), s.escape);
        EXPECT_EQ(rig.input.IsSkipKey(), s.skip);
    }
}

TEST(Input, ScrollEvents) {
    InputRig rig;
    struct Step {
        std::vector<std::pair<int, bool>> keys;
        int wheel;
        int event;
    } steps[] = {
        {{{sc::PageDown, true}}, 0, 1},       // first frame of a held PageDown
        {{}, 0, 0},                           // still held: no repeat
        {{{sc::PageDown, false}}, 0, 0},
        {{{sc::Tab, true}}, 0, 1},            // pressed again: another event
        {{{sc::PageUp, true}}, 0, 0},         // both held: the wheel decides, here nothing
        {{}, 1, 1},                           // both held, a notch towards the user
        {{}, -2, -1},
        {{{sc::Tab, false}}, 0, 0},           // PageUp alone: -1, the value of the last frame
        {{{sc::PageUp, false}}, 0, 0},
        {{{sc::V, true}}, 0, -1},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        for (auto [code, down] : s.keys) rig.device.FeedKey(code, down);
        if (s.wheel) rig.device.FeedWheel(s.wheel);
        rig.Frame();
        EXPECT_EQ(rig.input.GetScroll(), s.event);
    }
}

TEST(Input, MouseMovementAndWarp) {
    InputRig rig;
    rig.device.FeedMouseMove(10, 20);
    rig.Frame();
    EXPECT_TRUE(rig.input.FrameMouseMoved());
    rig.Frame();
    EXPECT_FALSE(rig.input.FrameMouseMoved());
    rig.input.SetMousePos(300, 200);
    rig.Frame();
    int x = 0, y = 0;
    rig.input.GetMousePos(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300, 200));
    EXPECT_TRUE(rig.input.FrameMouseMoved());
}

TEST(Input, MoveMouseToEndsExactlyOnTarget) {
    struct Case {
        int sx, sy, tx, ty, speed, ease;
    } cases[] = {
        {0, 0, 100, 0, 50, 5}, {0, 0, 0, 0, 50, 5}, {639, 479, 3, 7, 50, 5},
        {10, 10, 11, 300, 7, 1}, {0, 0, 100, 100, 50, 0}, {5, 5, -40, 1000, 0, 3},
        {-2000000000, 0, 2000000000, 0, 1000000, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.tx << "," << c.ty);
        InputRig rig;
        rig.device.FeedMouseMove(c.sx, c.sy);
        rig.Frame();
        EXPECT_EQ(rig.input.MoveMouseTo(c.tx, c.ty, c.speed, c.ease), 1);
        int frames = 0;
        while (rig.input.QueuedMoves() > 0 && frames < 2000000) {
            rig.Frame();
            ++frames;
        }
        int x = 0, y = 0;
        rig.input.GetMousePos(x, y);
        // The poll that takes the last step reports the target.
        EXPECT_EQ(x, c.tx);
        EXPECT_EQ(y, c.ty);
    }

    // The path of the save screen's move: linear steps, then easing in.
    InputRig rig;
    rig.Frame();
    rig.input.MoveMouseTo(100, 0, 50, 5);
    std::vector<int> path;
    while (rig.input.QueuedMoves() > 0) {
        rig.Frame();
        int x = 0, y = 0;
        rig.input.GetMousePos(x, y);
        path.push_back(x);
    }
    EXPECT_EQ(path, (std::vector<int>{33, 56, 74, 87, 96, 100}));

    // Queued moves run one after the other, each from where the last one ends.
    rig.input.MoveMouseTo(200, 0, 1000, 0);
    EXPECT_EQ(rig.input.MoveMouseTo(200, 50, 1000, 0), 2);
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.input.QueuedMoves(), 0);
    int x = 0, y = 0;
    rig.input.GetMousePos(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(200, 50));
}

TEST(Input, CursorAutoHideCountsRealTime) {
    InputRig rig;
    bool scriptVisible = false;
    rig.input.scriptCursorVisible = [&] { return scriptVisible; };
    rig.Frame();
    rig.input.EnableCursorAutoHide();
    EXPECT_FALSE(rig.device.IsCursorShown());
    rig.device.FeedMouseMove(5, 5);
    rig.Frame();
    EXPECT_TRUE(rig.device.IsCursorShown());
    // Polls with no frame delta (a movie) still use the clock.
    rig.Frame(1999);
    EXPECT_TRUE(rig.device.IsCursorShown());
    rig.Frame(0);
    EXPECT_TRUE(rig.device.IsCursorShown());
    rig.Frame(1);
    EXPECT_FALSE(rig.device.IsCursorShown());
    rig.device.FeedMouseMove(6, 5);
    rig.Frame();
    EXPECT_TRUE(rig.device.IsCursorShown());
    // Off again: the script had hidden the cursor, so it stays hidden.
    rig.input.DisableCursorAutoHide();
    EXPECT_FALSE(rig.device.IsCursorShown());
    scriptVisible = true;
    rig.input.EnableCursorAutoHide();
    rig.input.DisableCursorAutoHide();
    EXPECT_TRUE(rig.device.IsCursorShown());
}

// The engine-wide input state over the headless backend, as the frame step
// polls it: fed input arrives through the backend's device and clock.
TEST(Input, EngineWideStateReadsTheBackend) {
    auto owned = std::make_unique<vld::HeadlessBackend>();
    vld::HeadlessBackend* hb = owned.get();
    vld::SetBackend(std::move(owned));
    g_Input = std::make_unique<ZInput>();
    hb->Input().FeedKey(sc::LShift, true);
    hb->Input().FeedKey(sc::F12, true);
    hb->Input().FeedMouseButton(vld::kMouseLeft, true);
    hb->Input().FeedMouseMove(12, 34);
    PollInput();
    EXPECT_EQ(g_Input->GetSystemKey(), ZInput::kSystemKeyDebugWindow);
    EXPECT_TRUE(g_Input->IsLeftClick());
    int x = 0, y = 0;
    g_Input->FrameMousePos(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 34));
    g_Input->EnableCursorAutoHide();
    EXPECT_FALSE(hb->Input().IsCursorShown());
    hb->Input().FeedMouseMove(13, 34);
    PollInput();
    EXPECT_TRUE(hb->Input().IsCursorShown());
    hb->Fake().AdvanceMs(2000);
    PollInput();
    EXPECT_FALSE(hb->Input().IsCursorShown());
    g_Input.reset();
    PollInput();  // no input state: nothing happens
    vld::SetBackend(nullptr);
}
