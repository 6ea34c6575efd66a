// The layer manager on a small headless screen: the table's limits, the
// trimming of empty top layers, a composed picture pixel for pixel, the idle
// presenting, the lost-dialog wait and the LYR block with its fade to black.
#include "layer/LayerBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Serialize.h"
#include "layer/Layer.h"
#include "platform/ErrorLog.h"
#include "platform/MenuBar.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

using layertest::Bmp;

class LayerBase : public LayerScreenTest {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_Base->UpdateFrame();
    }
};

TEST_F(LayerBase, TheTableEndsAt999) {
    ScopedLogCapture log;
    EXPECT_EQ(m_Base->GetLayer(-1), nullptr);
    EXPECT_EQ(m_Base->GetLayer(1000), nullptr);
    EXPECT_EQ(m_Base->LayerCount(), 0);
    EXPECT_EQ(log.Lines().size(), 2u);

    ZLayer* top = m_Base->GetLayer(999);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(m_Base->GetLayer(999), top);
    EXPECT_EQ(m_Base->LayerCount(), 1000);
    CErrorLog::Clear();
    EXPECT_EQ(m_Base->TopMostLayer(), nullptr);
    EXPECT_EQ(CErrorLog::LastMessage(), "Err. TopMostLayer()");
    EXPECT_EQ(m_Base->LayerCount(), 1000);

    // Below, a new topmost layer goes one above the highest occupied one.
    LayerScreenTest::TearDown();
    LayerScreenTest::SetUp();
    m_Base->GetLayer(4);
    ZLayer* fresh = m_Base->TopMostLayer();
    EXPECT_EQ(m_Base->Peek(5), fresh);
    EXPECT_EQ(m_Base->LayerCount(), 6);
}

TEST_F(LayerBase, EmptyTopLayersGoOnThe101stIdleFrame) {
    m_Base->GetLayer(1)->LoadReady("<4*4:FFFFFF");
    m_Base->GetLayer(0);  // empty, below a loaded layer: stays
    m_Base->GetLayer(6);  // empty, above every loaded layer
    m_Base->GetLayer(9);
    ASSERT_EQ(m_Base->LayerCount(), 10);
    Frames(100);
    EXPECT_EQ(m_Base->LayerCount(), 10);
    Frames(1);
    EXPECT_EQ(m_Base->LayerCount(), 2);
    EXPECT_NE(m_Base->Peek(0), nullptr);
    EXPECT_EQ(m_Base->Peek(6), nullptr);
    // The counter starts again: a layer made now lasts another 100 frames.
    m_Base->GetLayer(3);
    Frames(100);
    EXPECT_EQ(m_Base->LayerCount(), 4);
    Frames(1);
    EXPECT_EQ(m_Base->LayerCount(), 2);
}

TEST_F(LayerBase, ComposesBottomUpPixelForPixel) {
    // Layer 0: a 80 x 60 blue ground. Layer 1: a picture whose red pixels are
    // keyed out, at (10, 5). Layer 2: a half-transparent white plane at (30, 20).
    // Layer 3: a plane shown and then hidden again by clearing it.
    Put("sprite.bmp", Bmp(4, 2, [](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x00FF00u; }));
    m_Base->GetLayer(0)->LoadReady("<:0000FF");
    ZLayer* sprite = m_Base->GetLayer(1);
    sprite->LoadReady(":&0000FF:sprite.bmp");
    sprite->SetPosition(10, 5);
    ZLayer* glass = m_Base->GetLayer(2);
    glass->LoadReady("<8*8:FFFFFF:128");
    glass->SetPosition(30, 20);
    m_Base->GetLayer(3)->LoadReady("<5*5:FFFF00");
    m_Base->UpdateScreen();
    Frames(2);
    m_Base->GetLayer(3)->ClearReady();
    m_Base->UpdateScreen();
    Frames(2);

    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t want = 0x0000FFu;
            const int sx = x - 10, sy = y - 5;
            if (sx >= 0 && sx < 4 && sy >= 0 && sy < 2 && (sx + sy) % 2 == 0) want = 0x00FF00u;
            const uint32_t got = Rgb(x, y);
            if (x >= 30 && x < 38 && y >= 20 && y < 28) {
                // White over blue at alpha 128: red and green near half, blue full.
                EXPECT_NEAR(static_cast<int>(got >> 16), 128, 1) << x << "," << y;
                EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 128, 1) << x << "," << y;
                EXPECT_EQ(got & 0xFF, 0xFFu) << x << "," << y;
                continue;
            }
            ASSERT_EQ(got, want) << "at " << x << "," << y;
        }
    }
    EXPECT_TRUE(m_Base->Peek(3)->IsEmpty());
}

TEST_F(LayerBase, IdlePresentsOnlyChangesAndModeZeroShowsTheNewPictureAFrameLater) {
    Frames(1);
    const int idle = m_Base->ChangePresents();
    Frames(3);
    EXPECT_EQ(m_Base->ChangePresents(), idle);  // nothing dirty, nothing presented

    m_Base->GetLayer(0)->LoadReady("<:FF0000");
    Frames(1);  // the ready content is not shown
    EXPECT_EQ(Rgb(5, 5), 0u);
    m_Base->UpdateScreen();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
    const int before = m_Base->ChangePresents();
    Frames(1);  // mode 0: the transition ends, nothing drawn
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(m_Base->ChangePresents(), before);
    EXPECT_EQ(Rgb(5, 5), 0u);
    Frames(1);
    EXPECT_EQ(m_Base->ChangePresents(), before + 1);
    EXPECT_EQ(m_Base->LastPresented(), (VRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(Rgb(5, 5), 0xFF0000u);
    // A small change presents the bounds of its dirty tiles: where the plane
    // was made (at the layer's origin) and where it moved to.
    m_Base->GetLayer(1)->LoadReady("<3*3:00FF00");
    m_Base->GetLayer(1)->SetPosition(45, 5);
    m_Base->UpdateScreen();
    Frames(2);
    EXPECT_EQ(m_Base->LastPresented(), (VRect{0, 0, 80, 40}));
    m_Base->GetLayer(1)->SetPosition(45, 45);
    Frames(1);
    EXPECT_EQ(m_Base->LastPresented(), (VRect{40, 0, 80, 60}));
    EXPECT_EQ(Rgb(46, 46), 0x00FF00u);
    EXPECT_EQ(Rgb(46, 6), 0xFF0000u);
}

// Still layers are not updated while nothing touches them; a layer handed
// out again (here to start a fade on its picture) is updated from the next
// frame on, among many still ones.
TEST_F(LayerBase, AStillLayerHandedOutAgainIsUpdatedAgain) {
    for (int i = 0; i < 200; ++i) m_Base->GetLayer(i)->LoadReady("<2*2:000080");
    m_Base->GetLayer(150)->LoadReady("<10*10:FFFFFF");
    m_Base->UpdateScreen();
    Frames(5);
    EXPECT_EQ(Rgb(5, 5), 0xFFFFFFu);
    ZCellControl& cells = m_Base->GetLayer(150)->CurrentCells();
    EXPECT_TRUE(cells.IsStill());
    cells.SetCgFade(0, 0, 64);
    cells.SetCellCg(0, 0);
    EXPECT_FALSE(cells.IsStill());
    Frames(1);
    const uint32_t first = Rgb(5, 5);
    EXPECT_LT(first, 0xFFFFFFu);
    Frames(1);
    EXPECT_GT(Rgb(5, 5), first);  // the fade goes on frame by frame
    Frames(4);
    EXPECT_EQ(Rgb(5, 5), 0xFFFFFFu);
    EXPECT_TRUE(cells.IsStill());
}

TEST_F(LayerBase, AChangeBehindATransitionKeepsTheOldPictureUntilItRuns) {
    m_Base->GetLayer(0)->LoadReady("<:00FF00");
    m_Base->UpdateScreen();
    Frames(2);
    m_Base->SetScreenTrans(46, 64);
    m_Base->GetLayer(1)->LoadReady("<10*10:FF0000");
    m_Base->UpdateScreen();
    // Both pictures were captured; the screen still shows the old one.
    EXPECT_EQ(Rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
    // While it runs, another change is refused and every frame presents the
    // whole screen.
    m_Base->GetLayer(1)->ClearReady();
    m_Base->UpdateScreen();
    const int before = m_Base->ChangePresents();
    int frames = 0;
    while (m_Base->GetState() != ZLayerBase::kIdle && frames < 20) {
        Frames(1);
        ++frames;
        EXPECT_EQ(m_Base->LastPresented(), (VRect{0, 0, kWidth, kHeight}));
    }
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(m_Base->ChangePresents(), before + frames);
    EXPECT_EQ(Rgb(5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(15, 15), 0x00FF00u);
    // The refused change is still pending; it runs behind the next update.
    m_Base->UpdateScreen();
    for (int i = 0; i < 20 && m_Base->GetState() != ZLayerBase::kIdle; ++i) Frames(1);
    Frames(1);
    EXPECT_EQ(Rgb(5, 5), 0x00FF00u);
}

TEST_F(LayerBase, ADialogThatDidNotLoadEndsTheWaitOnce) {
    // Without the dialog kind nothing loads as a dialog.
    const ZContentFactory savedDialog = GetContentFactory(kKindDialog);
    SetContentFactory(kKindDialog, nullptr);
    struct Restore {
        ZContentFactory factory;
        ~Restore() { SetContentFactory(kKindDialog, factory); }
    } restore{savedDialog};
    m_Base->GetLayer(2)->LoadReady("<:00FF00");
    m_Base->UpdateScreen();
    Frames(2);
    ScopedLogCapture log;
    m_Base->OpenDialog("ask.zdg", 0, 0, "text");  // no dialog kind: nothing loads
    EXPECT_EQ(m_Base->LayerCount(), 4);
    Frames(1);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kDialogWait);
    Frames(1);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    int reports = 0;
    for (const auto& line : log.Lines()) reports += line.find(JP("ダイアログの入力で問題が発生した.")) != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(m_Base->Peek(2)->CurrentKind(), kKindImage);  // the layers below stay

    // With layer 999 taken there is no layer for the dialog: the wait ends
    // and layer 999 keeps its picture.
    m_Base->GetLayer(999)->LoadReady("<2*2:FFFFFF");
    m_Base->UpdateScreen();
    Frames(2);
    m_Base->OpenDialog("ask.zdg", 0, 0, "text");
    Frames(2);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(m_Base->Peek(999)->CurrentKind(), kKindImage);
}

TEST_F(LayerBase, TheLyrBlockRoundTripsAndALoadFadesToAnEmptyBlackScreen) {
    m_Base->m_SystemHideLayer = {7, 5, 3};
    m_Base->SetScreenTrans(12, 34);
    m_Base->SetDialogTrans(56, 78);
    ZSerialize s;
    m_Base->Save(s);

    ZLayerBase other;
    other.ResizeScreenPlanes();
    g_LayerBase = &other;
    other.GetLayer(0)->LoadReady("<:FFFFFF");
    other.GetLayer(4)->LoadReady("<3*3:FF0000");
    other.UpdateScreen();
    other.UpdateFrame();
    other.UpdateFrame();
    other.GetLayer(4)->LoadReady("<3*3:00FF00");  // pending at the load: dropped
    other.Load(s);
    EXPECT_EQ(other.m_SystemHideLayer, (std::vector<int32_t>{7, 5, 3}));
    EXPECT_EQ(other.m_ScreenTransMode, 12);
    EXPECT_EQ(other.m_ScreenTransStep, 34);
    EXPECT_EQ(other.m_DialogTransMode, 56);
    EXPECT_EQ(other.m_DialogTransStep, 78);
    EXPECT_EQ(other.GetState(), ZLayerBase::kTransition);
    // The fade to black takes at most four frames (phases 64 to 256).
    for (int i = 0; i < 4 && other.GetState() != ZLayerBase::kIdle; ++i) other.UpdateFrame();
    EXPECT_EQ(other.GetState(), ZLayerBase::kIdle);
    other.UpdateFrame();
    EXPECT_EQ(other.Peek(0)->CurrentKind(), kKindImage);
    EXPECT_TRUE(other.Peek(4)->IsEmpty());
    EXPECT_EQ(Rgb(1, 1), 0u);
    g_LayerBase = m_Base.get();
}

}  // namespace

namespace {

class LayerBaseInput : public LayerBase {
protected:
    void SetUp() override {
        LayerBase::SetUp();
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
    }
    void TearDown() override {
        g_Input.reset();
        LayerBase::TearDown();
    }
    void Frame(bool click = false) {
        if (click) {
            m_Device.FeedMouseButton(vld::kMouseLeft, true);
            m_Device.FeedMouseButton(vld::kMouseLeft, false);
        }
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        m_Base->UpdateFrame();
    }
    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
};

// The window is handed only what changed: after every frame, in every state,
// the picture it holds is the screen plane pixel for pixel, and a frame in
// which nothing changed hands it nothing.
TEST_F(LayerBaseInput, TheWindowGetsOnlyChangesAndAlwaysShowsTheScreen) {
    auto shown = [this] {
        const std::vector<uint32_t>& got = m_Backend->Presented();
        if (m_Backend->PresentedWidth() != kWidth || m_Backend->PresentedHeight() != kHeight) return false;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (got[static_cast<size_t>(y) * kWidth + x] != Screen().GetPixel(x, y)) return false;
        return true;
    };
    auto frame = [&](const char* what, bool click = false) {
        SCOPED_TRACE(what);
        Frame(click);
        EXPECT_TRUE(shown());
    };
    m_Base->GetLayer(0)->LoadReady("<:203040");
    m_Base->GetLayer(1)->LoadReady("<10*10:FF0000");
    m_Base->UpdateScreen();
    frame("the first picture");
    frame("the first picture drawn");
    for (int i = 0; i < 3; ++i) frame("idle");
    int changes = m_Backend->ChangedPresents();
    frame("still idle");
    EXPECT_EQ(m_Backend->ChangedPresents(), changes);

    // A move changes the runs of dirty tiles it touched, no more.
    m_Base->GetLayer(1)->SetPosition(45, 45);
    frame("a move");
    EXPECT_EQ(m_Backend->ChangedPresents(), changes + 1);
    for (const vld::Rect& r : m_Backend->LastChanged()) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, kWidth);
        EXPECT_LE(r.y + r.h, kHeight);
    }
    EXPECT_LT(m_Backend->LastChanged().front().w * m_Backend->LastChanged().front().h, kWidth * kHeight);

    // A fade between two pictures changes the whole screen every frame.
    m_Base->SetScreenTrans(46, 64);
    m_Base->GetLayer(1)->LoadReady("<20*20:00FF00");
    m_Base->UpdateScreen();
    for (int i = 0; i < 30 && m_Base->GetState() != ZLayerBase::kIdle; ++i) frame("a transition");
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    frame("after the transition");

    // Hidden layers until a click, and back.
    m_Base->m_SystemHideLayer = {1};
    m_Base->HideSystemHideLayers();
    frame("hidden");
    frame("hidden, waiting");
    frame("the click", true);
    frame("shown again");
    EXPECT_EQ(Rgb(5, 5), 0x00FF00u);
    changes = m_Backend->ChangedPresents();
    frame("idle again");
    EXPECT_EQ(m_Backend->ChangedPresents(), changes);
}

TEST_F(LayerBaseInput, HiddenLayersComeBackAtTheNextClickAndAMovieEndsAtOnce) {
    m_Base->GetLayer(1)->LoadReady("<10*10:FF0000");
    m_Base->GetLayer(2)->LoadReady("<10*10:00FF00");
    m_Base->UpdateScreen();
    Frame();
    Frame();
    m_Base->Peek(2)->Hide();  // hidden already: stays hidden after the click
    m_Base->m_SystemHideLayer = {1, 2, 50, -4};
    m_Base->HideSystemHideLayers();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kClickWait);
    Frame();
    Frame();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kClickWait);
    EXPECT_FALSE(m_Base->Peek(1)->IsVisible());
    EXPECT_EQ(Rgb(5, 5), 0u);
    Frame(true);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_TRUE(m_Base->Peek(1)->IsVisible());
    EXPECT_FALSE(m_Base->Peek(2)->IsVisible());
    Frame();
    EXPECT_EQ(Rgb(5, 5), 0xFF0000u);

    // Numbers that are no layers still wait for a click.
    m_Base->m_SystemHideLayer = {77};
    m_Base->HideSystemHideLayers();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kClickWait);
    Frame(true);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);

    // A movie that cannot be opened ends the movie state at the next frame
    // with the layers drawn again.
    m_Base->StartMovie("intro.mpg", 0, true);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kMovie);
    EXPECT_EQ(Rgb(5, 5), 0u);
    Frame();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(Rgb(5, 5), 0xFF0000u);
}

}  // namespace

namespace {

// A button file that records what the manager asks and is busy until told.
struct DialogLog {
    std::vector<std::string> calls;
    bool busy = true;
};
DialogLog* g_DialogLog = nullptr;

class FakeButtons : public ZFileContent {
public:
    void PlayDrawAnime(int cell, int id) override {
        g_DialogLog->calls.push_back("draw " + std::to_string(cell) + " " + std::to_string(id));
    }
    void StartSelect() override { g_DialogLog->calls.push_back("select"); }
    bool IsBusy() override { return g_DialogLog->busy; }
};

TEST_F(LayerBase, AButtonDialogWaitsWhileBusyThenCloses) {
    const ZContentFactory saved = GetContentFactory(kKindButtons);
    SetContentFactory(kKindButtons, [] { return std::unique_ptr<ZLayerContent>(new FakeButtons); });
    DialogLog log;
    g_DialogLog = &log;
    m_Base->GetLayer(0)->LoadReady("<:0000FF");
    m_Base->UpdateScreen();
    Frames(2);

    m_Base->OpenButtonDialog("ask.zbt", 5, 5, {1, 2, 3, 4, 5});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"draw 1 2", "draw 3 4"}));  // an odd last value is ignored
    ASSERT_NE(m_Base->Peek(1), nullptr);
    EXPECT_EQ(m_Base->Peek(1)->CurrentKind(), kKindButtons);
    Frames(1);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kDialogWait);
    EXPECT_EQ(log.calls.back(), "select");
    Frames(3);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kDialogWait);
    log.busy = false;
    Frames(1);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
    Frames(1);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_TRUE(m_Base->Peek(1)->IsEmpty());
    g_DialogLog = nullptr;
    SetContentFactory(kKindButtons, saved);
}

}  // namespace

namespace {

TEST_F(LayerBase, LoadAndSaveMenuItemsFollowTheStateAndTheSaveScreen) {
    ASSERT_TRUE(g_System.Paths.m_Menu.Load(":Normal.zmn"));  // it has items 11 and 12
    g_System.Paths.m_Menu.Build();
    auto enabled = [](int number) {
        const vld::MenuCommandItem* item = vld::MainMenuBar().FindItem(kMenuIdBase + number);
        return item && item->enabled;
    };
    ASSERT_NE(vld::MainMenuBar().FindItem(kMenuIdBase + 11), nullptr);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool load, save;
    };
    const std::vector<Step> steps = {
        {"no save screen", [] {}, false, false},
        {"a save screen", [] { g_System.Paths.m_SaveScreenDefinition = "Game.ZSV"; }, true, false},
        {"a save point", [this] { m_Base->NoteSnapshotTaken(); }, true, true},
        {"saving switched off", [] { g_System.SaveEnabled = false; }, true, false},
        {"the mini game runs", [] { g_System.SaveEnabled = true, g_System.SystemMode = 1; }, false, false},
        {"back to the script", [] { g_System.SystemMode = 0; }, true, true},
        {"a movie", [this] { m_Base->StartMovie("a.mpg", 0, false); }, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        if (m_Base->GetState() != ZLayerBase::kMovie) Frames(1);
        EXPECT_EQ(enabled(11), s.load);
        EXPECT_EQ(enabled(12), s.save);
    }
    Frames(1);
    g_System.Paths.m_SaveScreenDefinition.clear();
    g_System.Paths.m_Menu = ZGameMenu();
    vld::MainMenuBar().SetEntries({});
}

}  // namespace
