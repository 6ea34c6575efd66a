// Screen transitions on small planes: which modes a script may choose, how
// the phase runs for every family, what the screen shows on the way, and the
// rule pictures (loading, stretching, grey levels, one at a time).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"
#include "layer/Transition.h"
#include "platform/DebugWindow.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "layer/Layer.h"
#include "tests/core/DataFileFixture.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

// A picture whose every pixel tells where it came from.
CSurface32 Numbered(int w, int h, uint32_t base) {
    CSurface32 s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, base + static_cast<uint32_t>(y * 256 + x));
    return s;
}

bool SamePixels(const CSurface32& a, const CSurface32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if ((a.GetPixel(x, y) & 0xFFFFFFu) != (b.GetPixel(x, y) & 0xFFFFFFu)) return false;
    return true;
}

class Transition : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    }
    void Start(int w, int h) {
        m_Old = Numbered(w, h, 0xFF000000u);
        m_New = Numbered(w, h, 0xFF800000u);
        m_Screen = m_Old;  // the change leaves the old picture on the screen
    }
    // Steps until the end (at most 100 steps); the phases seen.
    std::vector<int> Run(int mode, int step, bool skip = false) {
        std::vector<int> phases;
        int phase = m_Trans.StartPhase(mode);
        for (int i = 0; i < 100; ++i) {
            const bool ended = m_Trans.StepTransition(mode, step, phase, skip, m_Old, m_New, m_Screen);
            phases.push_back(phase);
            if (ended) break;
        }
        return phases;
    }

    ZScreenTransition m_Trans;
    CSurface32 m_Old, m_New, m_Screen;
};

TEST_F(Transition, OnlyDefinedModesMayBeChosen) {
    ScopedLogCapture log;
    m_Trans.SetUnivTransRule(205, "rule.bmp", 16);
    const struct {
        int mode;
        bool valid;
    } cases[] = {{0, true},     {1, true},     {46, true},   {72, true},   {73, false}, {99, false},
                 {100, true},   {115, true},   {116, false}, {199, false}, {200, false}, {205, true},
                 {299, false},  {300, false},  {-1, false}};
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_EQ(m_Trans.IsValidTransMode(c.mode), c.valid) << c.mode;
        EXPECT_EQ(log.Contains(JP("定義されていない画面切替の方法が設定されました.")), !c.valid) << c.mode;
    }
    // A rule mode outside the slots is an internal error and names nothing.
    CErrorLog::Clear();
    m_Trans.SetUnivTransRule(300, "rule.bmp", 0);
    m_Trans.SetUnivTransRule(199, "rule.bmp", 0);
    EXPECT_EQ(CErrorLog::LastMessage(), "Err. ZLayerBase::SetUnivTransRule()");
    EXPECT_EQ(m_Trans.StartPhase(205), -16);
    m_Trans.SetUnivTransRule(206, "rule.bmp", -2147483647 - 1);
    EXPECT_EQ(m_Trans.StartPhase(206), 0);
}

TEST_F(Transition, PhasesRunByStepAndEveryTransitionEndsOnTheNewPicture) {
    const struct {
        int mode, step;
        bool skip;
        std::vector<int> phases;
    } cases[] = {
        {46, 64, false, {64, 128, 192, 256}},
        {46, 255, false, {255, 256}},
        {46, 64, true, {256}},
        {1, 100, false, {100, 200, 256}},
        {100, 10, false, {10, 20, 30, 40, 48}},  // slide up: clamped to the height
        {101, 20, true, {48}},
        {102, 30, false, {30, 60, 64}},           // slide left: the width
        {104, 16, false, {16, 32, 48, 48}},       // reaching the height exactly does not end yet
        {107, 100, false, {64}},
        {108, 256, false, {256, 512, 768}},       // tile flips end at 768 or more
        {113, 100, true, {400, 800}},
        {100, 0, false, {}},                      // a step below 1 still moves on
        {100, -7, false, {}},
        {113, 2147483647, true, {65536 * 4}},     // no overflow from a huge step
    };
    for (const auto& c : cases) {
        Start(64, 48);
        const std::vector<int> phases = Run(c.mode, c.step, c.skip);
        if (!c.phases.empty()) EXPECT_EQ(phases, c.phases) << c.mode << " step " << c.step;
        EXPECT_LT(phases.size(), 100u) << c.mode;
        EXPECT_TRUE(SamePixels(m_Screen, m_New)) << c.mode << " step " << c.step;
    }
}

TEST_F(Transition, ModesThatNoScriptCouldChooseCutToTheNewPicture) {
    // A damaged saved game can bring any number back.
    for (int mode : {80, 150, 250, 400}) {
        Start(16, 8);
        EXPECT_EQ(Run(mode, 10).size(), 1u) << mode;
        EXPECT_TRUE(SamePixels(m_Screen, m_New)) << mode;
    }
}

TEST_F(Transition, SlidesMoveBothPicturesAndWipesKeepTheOldOneStill) {
    const int W = 64, H = 48, P = 10;
    struct Probe {
        int x, y;
        uint32_t expected;  // 0x00RRGGBB
    };
    auto oldAt = [](int x, int y) { return static_cast<uint32_t>(y * 256 + x); };
    auto newAt = [](int x, int y) { return 0x800000u + static_cast<uint32_t>(y * 256 + x); };
    const struct {
        int s;
        std::vector<Probe> probes;
    } cases[] = {
        {0, {{3, 0, oldAt(3, P)}, {3, H - P, newAt(3, 0)}, {3, H - 1, newAt(3, P - 1)}}},
        {1, {{3, P, oldAt(3, 0)}, {3, 0, newAt(3, H - P)}}},
        {2, {{0, 5, oldAt(P, 5)}, {W - P, 5, newAt(0, 5)}}},
        {3, {{P, 5, oldAt(0, 5)}, {0, 5, newAt(W - P, 5)}}},
        {4, {{3, 0, oldAt(3, 0)}, {3, H - P - 1, oldAt(3, H - P - 1)}, {3, H - P, newAt(3, 0)}}},
        {5, {{3, P, oldAt(3, P)}, {3, P - 1, newAt(3, H - 1)}}},
        {6, {{W - P - 1, 5, oldAt(W - P - 1, 5)}, {W - P, 5, newAt(0, 5)}}},
        {7, {{P, 5, oldAt(P, 5)}, {P - 1, 5, newAt(W - 1, 5)}}},
    };
    for (const auto& c : cases) {
        Start(W, H);
        int phase = P;
        EXPECT_FALSE(ZScreenTransition::StepOwnTransition(c.s, phase, m_Old, m_New, m_Screen));
        for (const Probe& p : c.probes)
            EXPECT_EQ(m_Screen.GetPixel(p.x, p.y) & 0xFFFFFFu, p.expected) << c.s << " at " << p.x << "," << p.y;
    }
}

TEST_F(Transition, TileFlipsTravelFromTheirCornerAndShowBlackEdgeOn) {
    // 8 x 6 tiles of 80 on 640 x 480: the divisor is 13, the far tile starts
    // at 236 and has turned at 748.
    Start(640, 480);
    auto centre = [&](int c, int r) { return m_Screen.GetPixel(c * 80 + 40, r * 80 + 40) & 0xFFFFFFu; };
    auto oldAt = [](int c, int r) { return static_cast<uint32_t>((r * 80 + 40) * 256 + c * 80 + 40); };
    auto newAt = [&](int c, int r) { return 0x800000u + oldAt(c, r); };
    const struct {
        int s, phase;
        int c, r;
        uint32_t expected;
        uint32_t mask = 0xFFFFFFu;
    } cases[] = {
        {8, 256, 0, 0, 0},                        // edge-on: the black fill
        {8, 236, 7, 5, oldAt(7, 5)},              // the far tile has not started
        {8, 748, 7, 5, newAt(7, 5)},              // and has turned
        {8, 747, 7, 5, 0x800000u, 0x800000u},     // the new face turning in covers its centre
        {8, 512, 0, 0, newAt(0, 0)},
        {11, 256, 7, 5, 0},                       // from the bottom-right corner
        {11, 200, 0, 0, oldAt(0, 0)},
        {9, 256, 7, 0, 0},                        // from the top-right corner
        {10, 256, 0, 5, 0},                       // from the bottom-left corner
    };
    for (const auto& c : cases) {
        int phase = c.phase;
        ZScreenTransition::StepOwnTransition(c.s, phase, m_Old, m_New, m_Screen);
        EXPECT_EQ(centre(c.c, c.r) & c.mask, c.expected)
            << c.s << " phase " << c.phase << " tile " << c.c << "," << c.r;
    }
    // Half turned, the old face of a tile from the top-left keeps its
    // top-right and bottom-left corners while the others move in.
    int phase = 128;
    ZScreenTransition::StepOwnTransition(8, phase, m_Old, m_New, m_Screen);
    EXPECT_EQ(m_Screen.GetPixel(1, 1) & 0xFFFFFFu, 0u);
    EXPECT_NE(m_Screen.GetPixel(77, 1) & 0xFFFFFFu, 0u);
}

TEST_F(Transition, TileFlipsCoverScreensThatAreNoMultipleOfTheTile) {
    // 700 / 80 = 8 columns of 87 or 88 pixels; a screen below one tile is one tile.
    for (auto [w, h] : {std::pair{700, 90}, std::pair{30, 20}}) {
        Start(w, h);
        int phase = 0;
        ZScreenTransition::StepOwnTransition(8, phase, m_Old, m_New, m_Screen);
        EXPECT_TRUE(SamePixels(m_Screen, m_Old)) << w;
        phase = 768;
        EXPECT_TRUE(ZScreenTransition::StepOwnTransition(8, phase, m_Old, m_New, m_Screen));
        EXPECT_TRUE(SamePixels(m_Screen, m_New)) << w;
    }
}

TEST_F(Transition, ARulePictureIsStretchedToTheScreenAndTurnedGrey) {
    // 2 x 1 picture: red and a grey of 100, on a 4 x 2 screen.
    Put("rule.bmp", layertest::Bmp(2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x646464u; }));
    m_Trans.SetUnivTransRule(200, "rule.bmp", 0);
    m_Trans.LoadUnivTransRule(200, 4, 2);
    ASSERT_EQ(m_Trans.LoadedRule(), 0);
    const CSurface32* plane = m_Trans.Rule(0).m_Plane.get();
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->Width(), 4);
    ASSERT_EQ(plane->Height(), 2);
    // Red weighs 5 of 16: 255 x 5 / 16 = 79; a grey stays itself.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(plane->GetPixel(0, y), 79u);
        EXPECT_EQ(plane->GetPixel(1, y), 79u);
        EXPECT_EQ(plane->GetPixel(2, y), 100u);
        EXPECT_EQ(plane->GetPixel(3, y), 100u);
    }
}

TEST_F(Transition, ARuleTransitionShowsTheDarkestPlacesFirst) {
    Put("levels.bmp", layertest::Bmp(4, 1, [](int x, int) { return 0x010101u * static_cast<uint32_t>(x * 80); }));
    m_Trans.SetUnivTransRule(210, "levels.bmp", 0);
    m_Trans.LoadUnivTransRule(210, 4, 1);
    Start(4, 1);
    auto shown = [&]() {
        std::string s;
        for (int x = 0; x < 4; ++x) s += (m_Screen.GetPixel(x, 0) & 0x800000u) ? 'N' : 'o';
        return s;
    };
    int phase = m_Trans.StartPhase(210);
    std::vector<std::string> frames;
    for (int i = 0; i < 10; ++i) {
        const bool ended = m_Trans.StepTransition(210, 80, phase, false, m_Old, m_New, m_Screen);
        frames.push_back(shown());
        if (ended) break;
    }
    // Grey levels 0, 80, 160, 240 against phases 80, 160, 240, 256.
    EXPECT_EQ(frames, (std::vector<std::string>{"NNoo", "NNNo", "NNNN", "NNNN"}));
    EXPECT_TRUE(SamePixels(m_Screen, m_New));

    // A soft edge: the phase starts below 0 and the ramp blends between.
    m_Trans.SetUnivTransRule(211, "levels.bmp", 160);
    m_Trans.LoadUnivTransRule(211, 4, 1);
    Start(4, 1);
    phase = m_Trans.StartPhase(211);
    EXPECT_EQ(phase, -160);
    m_Trans.StepTransition(211, 80, phase, false, m_Old, m_New, m_Screen);  // phase -80
    for (int x = 1; x < 4; ++x) EXPECT_EQ(m_Screen.GetPixel(x, 0) & 0xFFFFFFu, m_Old.GetPixel(x, 0) & 0xFFFFFFu);
    m_Trans.StepTransition(211, 80, phase, false, m_Old, m_New, m_Screen);  // phase 0, upper bound 160
    EXPECT_EQ(m_Screen.GetPixel(0, 0) & 0xFFFFFFu, m_New.GetPixel(0, 0) & 0xFFFFFFu);
    const uint32_t half = m_Screen.GetPixel(1, 0) & 0xFF0000u;  // grey 80: half way
    EXPECT_GT(half, m_Old.GetPixel(1, 0) & 0xFF0000u);
    EXPECT_LT(half, 0x800000u);
    EXPECT_EQ(m_Screen.GetPixel(2, 0) & 0xFFFFFFu, m_Old.GetPixel(2, 0) & 0xFFFFFFu);
}

TEST_F(Transition, OneRulePictureIsHeldAtATime) {
    Put("a.bmp", layertest::Bmp(2, 2, [](int, int) { return 0x000000u; }));
    Put("b.bmp", layertest::Bmp(2, 2, [](int, int) { return 0xFFFFFFu; }));
    m_Trans.SetUnivTransRule(200, "a.bmp", 0);
    m_Trans.SetUnivTransRule(201, "b.bmp", 0);
    m_Trans.SetUnivTransRule(202, "missing.bmp", 0);
    m_Trans.LoadUnivTransRule(200, 2, 2);
    EXPECT_EQ(m_Trans.LoadedRule(), 0);
    m_Trans.LoadUnivTransRule(201, 2, 2);
    EXPECT_EQ(m_Trans.LoadedRule(), 1);
    EXPECT_EQ(m_Trans.Rule(0).m_Plane, nullptr);
    ASSERT_NE(m_Trans.Rule(1).m_Plane, nullptr);
    EXPECT_EQ(m_Trans.Rule(1).m_Plane->GetPixel(0, 0), 255u);  // white stays 255
    m_Trans.LoadUnivTransRule(200, 2, 2);
    EXPECT_EQ(m_Trans.LoadedRule(), 0);
    EXPECT_EQ(m_Trans.Rule(1).m_Plane, nullptr);
    // Other modes leave the loaded plane alone.
    for (int mode : {46, 203, 199, 300}) m_Trans.LoadUnivTransRule(mode, 2, 2);
    EXPECT_EQ(m_Trans.LoadedRule(), 0);
    // Renaming the loaded slot drops its plane, so the next use reads the new name.
    m_Trans.SetUnivTransRule(200, "b.bmp", 0);
    EXPECT_EQ(m_Trans.LoadedRule(), -1);
    m_Trans.LoadUnivTransRule(200, 2, 2);
    ASSERT_NE(m_Trans.Rule(0).m_Plane, nullptr);
    EXPECT_EQ(m_Trans.Rule(0).m_Plane->GetPixel(1, 1), 255u);

    // A picture that does not load: the mode stays valid, no plane is held,
    // and the old picture stays until the phase's end shows the new one.
    m_Trans.LoadUnivTransRule(202, 2, 2);
    EXPECT_EQ(m_Trans.LoadedRule(), -1);
    EXPECT_EQ(m_Trans.Rule(2).m_Plane, nullptr);
    EXPECT_TRUE(m_Trans.IsValidTransMode(202));
    Start(2, 2);
    EXPECT_EQ(Run(202, 128), (std::vector<int>{128, 256}));
    EXPECT_TRUE(SamePixels(m_Screen, m_New));
}

// Through the layer manager: the script's choice and a rule change, frame by frame.
class ManagerTransition : public LayerScreenTest {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_Base->UpdateFrame();
    }
};

TEST_F(ManagerTransition, ScriptsChooseDefinedModesAndARuleChangeRevealsTheDarkSideFirst) {
    ScopedLogCapture log;
    m_Base->SetScreenTrans(73, 40);
    EXPECT_EQ(m_Base->m_ScreenTransMode, 0);
    EXPECT_EQ(m_Base->m_ScreenTransStep, 40);
    m_Base->SetDialogTrans(200, 9);  // no rule picture named for it
    EXPECT_EQ(m_Base->m_DialogTransMode, 0);
    EXPECT_EQ(m_Base->m_DialogTransStep, 9);
    EXPECT_TRUE(log.Contains(JP("定義されていない画面切替の方法が設定されました.")));

    // Left half grey 0, right half grey 200 once stretched over 80 x 60.
    Put("rule.bmp", layertest::Bmp(2, 1, [](int x, int) { return x == 0 ? 0u : 0xC8C8C8u; }));
    m_Base->SetUnivTransRule(200, "rule.bmp", 0);
    m_Base->SetScreenTrans(200, 128);
    EXPECT_EQ(m_Base->m_ScreenTransMode, 200);
    m_Base->GetLayer(0)->LoadReady("<:00FF00");
    m_Base->UpdateScreen();
    Frames(2);
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(m_Base->Transitions().LoadedRule(), 0);

    m_Base->GetLayer(0)->LoadReady("<:FF0000");
    m_Base->UpdateScreen();
    Frames(1);  // phase 128
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
    EXPECT_EQ(Rgb(5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(75, 55), 0x00FF00u);
    Frames(1);  // phase 256
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_EQ(Rgb(75, 55), 0xFF0000u);
}

}  // namespace
