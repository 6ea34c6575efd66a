// The system frame step on a headless screen with a layer manager: what a
// left click ends, what a movie holds back, the hide-layers request and the
// requests made while the mini game runs. Each pass is one main-loop pass:
// the frame step (which polls the input fed before it), then the layers' frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Input.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

class FrameStepTest : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        m_SavedSystem = std::make_unique<ZSystem>(std::move(g_System));
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
    }
    void TearDown() override {
        g_Input.reset();
        g_System = std::move(*m_SavedSystem);
        LayerScreenTest::TearDown();
    }
    // A fresh system state and layer manager, with layer 1 showing a picture.
    void Fresh() {
        g_System = ZSystem();
        g_System.ScreenWidth = kWidth;
        g_System.ScreenHeight = kHeight;
        g_System.ScreenPlane = m_Display.GetSurface();
        g_System.FrameRate.FrameDelta = 20;
        g_LayerBase = nullptr;
        m_Base = std::make_unique<ZLayerBase>();
        m_Base->AttachDisplay(&m_Display);
        m_Base->ResizeScreenPlanes();
        g_LayerBase = m_Base.get();
        m_Base->GetLayer(1)->LoadReady("<10*10:FF0000");
        m_Base->UpdateScreen();
        m_Base->UpdateFrame();
    }
    enum Click { kNone, kLeft, kRight };
    bool Pass(Click click) {
        if (click != kNone) {
            const int button = click == kLeft ? vld::kMouseLeft : vld::kMouseRight;
            m_Device.FeedMouseButton(button, true);
            m_Device.FeedMouseButton(button, false);
        }
        m_Clock.AdvanceMs(20);
        const bool goOn = g_System.SystemFrameStep();
        m_Base->UpdateFrame();
        return goOn;
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZSystem> m_SavedSystem;
};

TEST_F(FrameStepTest, ClicksModesMoviesHideRequestsAndTheMiniGame) {
    // What a pass leaves behind.
    struct Seen {
        int pending = 0;                 // PendingRequest
        bool shown = true;               // layer 1 (marked hideable where a case says so)
        int state = ZLayerBase::kIdle;   // the layer manager's
        bool fastForward = false, autoMode = false, skipRead = false, readSkipRunning = false;
    };
    struct Step {
        Step(Click c, Seen s, std::function<void()> b = {}) : click(c), seen(s), before(std::move(b)) {}
        Click click;
        Seen seen;
        std::function<void()> before;  // changes before the pass, if any
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<Step> steps;
    };
    ZGameConfig& config = g_System.Config;  // g_System is replaced in place by Fresh
    auto allModes = [] {
        ZGameConfig& on = g_System.Config;
        on.FastForward = on.AutoMode = on.SkipRead = on.ReadSkipRunning = true;
    };
    auto hideRequest = [this] {
        m_Base->m_SystemHideLayer = {1};
        g_System.Config.PendingRequest = 24;
    };
    const Seen modesOn{0, true, ZLayerBase::kIdle, true, true, true, true};
    const Seen hidden{0, false, ZLayerBase::kClickWait};
    const Case cases[] = {
        {"a left click ends fast-forward, auto mode and a running read skip", allModes,
         {{kNone, modesOn}, {kRight, modesOn}, {kLeft, Seen{}}}},
        {"skip-read stays on while no read skip runs",
         [] { g_System.Config.FastForward = g_System.Config.AutoMode = g_System.Config.SkipRead = true; },
         {{kLeft, Seen{0, true, ZLayerBase::kIdle, false, false, true, false}}}},
        {"request 24 hides the hideable layers until the next click", hideRequest,
         {{kNone, hidden}, {kNone, hidden}, {kRight, Seen{}}, {kNone, Seen{}}}},
        {"a left click ends the hiding too", hideRequest, {{kNone, hidden}, {kLeft, Seen{}}}},
        {"requests and clicks wait while a movie plays",
         [&] {
             allModes();
             hideRequest();
             m_Base->StartMovie("none.mpg", 0, false);  // ends at the layers' next frame
             ASSERT_EQ(m_Base->GetState(), ZLayerBase::kMovie);
         },
         {{kLeft, Seen{24, true, ZLayerBase::kIdle, true, true, true, true}},
          {kNone, Seen{0, false, ZLayerBase::kClickWait, true, true, true, true}}}},
        {"a request made while the mini game runs is dropped",
         [&] {
             hideRequest();
             g_System.SystemMode = 1;
         },
         {{kNone, Seen{}}, {kNone, Seen{}, [] { g_System.SystemMode = 0; }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.prepare();
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("pass " + std::to_string(++n));
            if (step.before) step.before();
            EXPECT_TRUE(Pass(step.click));
            EXPECT_EQ(config.PendingRequest, step.seen.pending);
            EXPECT_EQ(m_Base->Peek(1)->IsVisible(), step.seen.shown);
            EXPECT_EQ(m_Base->GetState(), step.seen.state);
            EXPECT_EQ(config.FastForward, step.seen.fastForward);
            EXPECT_EQ(config.AutoMode, step.seen.autoMode);
            EXPECT_EQ(config.SkipRead, step.seen.skipRead);
            EXPECT_EQ(config.ReadSkipRunning, step.seen.readSkipRunning);
        }
    }
}

}  // namespace
