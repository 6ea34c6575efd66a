// Layer display effects: the fade envelope and phase, the ready and current
// lists with their draw order, each kind's pixels on small planes, the
// composition over groups of layers through the layer manager, and the
// FLT/FIF blocks.
#include "layer/LayerEffect.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// A plane whose pixel (x, y) is x + 16 y, opaque (so every pixel is told apart).
CSurface32 Numbered(int w, int h) {
    CSurface32 s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, kOpaque | static_cast<uint32_t>(x + 16 * y));
    return s;
}
uint32_t Num(int x, int y) { return kOpaque | static_cast<uint32_t>(x + 16 * y); }
constexpr uint32_t kMark = 0xFF123456u;  // what a destination held before

ZLayerRecord Record(int mode, std::vector<int32_t> opt, int a, int b = 0) {
    ZLayerRecord r;
    r.m_Mode = mode;
    r.m_Opt = std::move(opt);
    r.m_ApplyRate = a;
    r.m_PhaseRate = b;
    return r;
}

// Draws the record from the numbered source onto a marked destination.
CSurface32 Drawn(ZLayerRecord& r, int w = 8, int h = 4) {
    const CSurface32 src = Numbered(w, h);
    CSurface32 dst(w, h);
    dst.Fill(kMark);
    r.Draw(dst, src);
    return dst;
}

class LayerEffect : public ::testing::Test {
protected:
    void SetUp() override {
        m_SavedDelta = g_System.FrameRate.FrameDelta;
        ZLayerRecord::ResetSharedState();
    }
    void TearDown() override { g_System.FrameRate.FrameDelta = m_SavedDelta; }
    int m_SavedDelta = 0;
};

// ---------------------------------------------------------------- envelope

TEST_F(LayerEffect, EnvelopeRisesHoldsAndFallsAndAnEarlyEndWaitsForTheFadeIn) {
    struct Step {
        bool end;  // ask for the end before this update
        int stage, rate;
    };
    struct Case {
        const char* name;
        int to, fro;
        std::vector<Step> steps;  // one update of 100 ms each
    };
    const std::vector<Case> cases = {
        {"fade-in 500, no fade-out",
         500,
         0,
         {{false, 1, 204}, {false, 1, 409}, {false, 1, 614}, {false, 1, 819}, {false, 2, 1024}, {false, 2, 1024},
          {true, 4, 0}, {false, 4, 0}}},
        {"end during the fade-in",
         300,
         200,
         {{false, 1, 341}, {true, 1, 682}, {false, 2, 1024}, {false, 3, 512}, {false, 3, 0}, {false, 4, 0}}},
        {"no fade-in: full at once", 0, 150, {{false, 2, 1024}, {true, 3, 341}, {false, 4, 0}}},
    };
    for (const Case& c : cases) {
        ZLayerRecord r;
        r.m_Mode = kEffectZoom;
        r.m_ToSpeed = c.to;
        r.m_FroSpeed = c.fro;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i].end) r.m_EndFlag = true;
            r.Update(100);
            EXPECT_EQ(r.m_ApplyStage, c.steps[i].stage) << c.name << " step " << i;
            EXPECT_EQ(r.m_ApplyRate, c.steps[i].rate) << c.name << " step " << i;
        }
    }
}

TEST_F(LayerEffect, PhaseCyclesWithItsPeriodStandsWithoutOneAndStopsWhenFinished) {
    ZLayerRecord r;
    r.m_PhaseSpeed = 1000;
    const int want[] = {307, 614, 921, 204, 512};
    for (int w : want) {
        r.Update(300);
        EXPECT_EQ(r.m_PhaseRate, w);
    }
    r.m_ApplyStage = ZLayerRecord::kFinished;
    r.Update(300);
    EXPECT_EQ(r.m_PhaseRate, 512);

    ZLayerRecord still;
    still.Update(300);
    EXPECT_EQ(still.m_PhaseRate, 0);
}

// ---------------------------------------------------------------- lists

TEST_F(LayerEffect, StartOrdersByLayerThenAdditionAndAnEmptyStartDropsEverything) {
    ZLayerRecordList list;
    list.Add(5, kEffectZoom, 0, 0, 0, {});
    list.Add(2, kEffectWave, 0, 0, 0, {});
    list.Add(5, kEffectShake, 0, 0, 0, {});
    list.Add(0, kEffectSwing, 0, 0, 0, {});
    {
        ScopedLogCapture log;
        list.Add(1000, kEffectZoom, 0, 0, 0, {});  // no such layer
        list.Add(-1, kEffectZoom, 0, 0, 0, {});
        EXPECT_EQ(log.Lines().size(), 2u);
    }
    EXPECT_EQ(list.Count(), 0);
    list.Start();
    EXPECT_TRUE(list.Ready().empty());
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.DrawOrder(), (std::vector<int32_t>{3, 1, 0, 2}));
    const int layers[] = {0, 2, 5, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.LayerAt(i), layers[i]);
    EXPECT_TRUE(list.UpdateAll());

    // A new ready list while these run: the next start replaces them at once.
    list.Start();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.UpdateAll());
}

TEST_F(LayerEffect, RecordsThatAllFinishAreDroppedButTheirNumbersStayUntilTheNextStart) {
    g_System.FrameRate.FrameDelta = 50;
    ZLayerRecordList list;
    list.Add(3, kEffectZoom, 0, 100, 0, {});
    list.Add(1, kEffectZoom, 0, 0, 0, {});
    list.Start();
    EXPECT_TRUE(list.UpdateAll());
    list.End();
    EXPECT_TRUE(list.UpdateAll());   // the second has ended, the first fades
    EXPECT_TRUE(list.UpdateAll());   // timer 0: still stage 3
    EXPECT_FALSE(list.UpdateAll());  // all finished
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Current().empty());
    EXPECT_EQ(list.DrawOrder(), (std::vector<int32_t>{1, 0}));
}

TEST_F(LayerEffect, AScriptCannotAddRecordsWithoutEnd) {
    ZLayerRecordList list;
    ScopedLogCapture log;
    for (int i = 0; i < ZLayerRecordList::kMaxRecords + 5; ++i) list.Add(0, kEffectZoom, 0, 0, 0, {});
    EXPECT_EQ(list.Ready().size(), static_cast<size_t>(ZLayerRecordList::kMaxRecords));
    EXPECT_EQ(log.Lines().size(), 5u);
}

// ---------------------------------------------------------------- kinds

TEST_F(LayerEffect, EveryKindCopiesTheSourceAtNoStrengthAndWithNothingToDrawWith) {
    // Rule wipes: without options, with a slot outside 200..299, and with a
    // slot whose picture is not the loaded one (no slots given at all here).
    const std::vector<ZLayerRecord> records = {
        Record(kEffectZoom, {4, 0, 8, 4}, 0),     Record(kEffectWave, {4, 2, 255, 0, 0}, 0),
        Record(kEffectShake, {2, 2, 1, 2, 3}, 0), Record(kEffectSwing, {3, 3}, 0, 256),
        Record(kEffectAlternate, {3, 3}, 0),      Record(kEffectRuleWipe, {200}, 0),
        Record(kEffectFlicker, {100, 1}, 0),      Record(kEffectRuleWipe, {}, 512),
        Record(kEffectRuleWipe, {150}, 512),      Record(kEffectRuleWipe, {200}, 512),
        Record(-1, {}, 1024),                     Record(9, {1, 2, 3}, 1024),
    };
    const CSurface32 src = Numbered(8, 4);
    for (size_t i = 0; i < records.size(); ++i) {
        ZLayerRecord r = records[i];
        const CSurface32 dst = Drawn(r);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.GetPixel(x, y), Num(x, y)) << "record " << i << " " << x << "," << y;
    }
}

TEST_F(LayerEffect, ZoomStretchesItsRectangleByTheStrength) {
    struct Case {
        int a;
        std::vector<int32_t> opt;
        int left, top, right, bottom;  // the source rectangle shown
    };
    const std::vector<Case> cases = {
        {1024, {4, 0, 8, 4}, 4, 0, 8, 4},
        {512, {4, 2, 8, 4}, 2, 1, 8, 4},
        {512, {0, 0, 4, 2}, 0, 0, 6, 3},
        {1024, {}, 0, 0, 8, 4},  // fewer than four options: the whole screen
    };
    for (const Case& c : cases) {
        ZLayerRecord r = Record(kEffectZoom, c.opt, c.a);
        const CSurface32 dst = Drawn(r);
        const int sw = c.right - c.left, sh = c.bottom - c.top;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(dst.GetPixel(x, y), Num(c.left + x * sw / 8, c.top + y * sh / 4))
                    << "a " << c.a << " at " << x << "," << y;
    }
}

TEST_F(LayerEffect, WaveShiftsEachRowByTheCosineAndFillsWhatItUncovers) {
    // Period 4 rows, amplitude 2: rows 0..3 move by 2, 0, -2, 0. With the
    // phase at half a period the wave has moved on by two rows.
    struct Case {
        int b;
        int shifts[4];
    };
    const Case cases[] = {{0, {2, 0, -2, 0}}, {512, {-2, 0, 2, 0}}};
    const uint32_t fill = kOpaque | 0x00FF0080u;
    for (const Case& c : cases) {
        ZLayerRecord r = Record(kEffectWave, {4, 2, 255, 0, 0x180}, 1024, c.b);
        const CSurface32 dst = Drawn(r);
        for (int y = 0; y < 4; ++y) {
            const int dx = c.shifts[y];
            for (int x = 0; x < 8; ++x) {
                const int sx = x - dx;
                const uint32_t want = sx < 0 || sx >= 8 ? fill : Num(sx, y);
                ASSERT_EQ(dst.GetPixel(x, y), want) << "b " << c.b << " at " << x << "," << y;
            }
        }
    }
    // Without a colour the uncovered part keeps what the destination held.
    ZLayerRecord plain = Record(kEffectWave, {4, 2}, 1024);
    const CSurface32 dst = Drawn(plain);
    EXPECT_EQ(dst.GetPixel(0, 0), kMark);
    EXPECT_EQ(dst.GetPixel(2, 0), Num(0, 0));
    EXPECT_EQ(dst.GetPixel(7, 2), kMark);
}

// The source moved by (dx, dy); uncovered pixels are fill (or kMark without one).
void ExpectMoved(const CSurface32& dst, int dx, int dy, uint32_t fill, const std::string& what) {
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool inside = sx >= 0 && sy >= 0 && sx < dst.Width() && sy < dst.Height();
            ASSERT_EQ(dst.GetPixel(x, y), inside ? Num(sx, sy) : fill) << what << " at " << x << "," << y;
        }
}

TEST_F(LayerEffect, ShakesAndSwingMoveThePictureAndFillTheStrips) {
    const uint32_t fill = kOpaque | 0x00010203u;
    // Random shake: one number each for x and y, the range centred by the strength.
    for (int a : {1024, 512}) {
        g_System.Random.seed(77 + a);
        std::mt19937 copy(77 + a);
        const int64_t rx = copy(), ry = copy();
        const int dx = static_cast<int>(rx % 5) - ((2 * a) >> 10);
        const int dy = static_cast<int>(ry % 3) - ((1 * a) >> 10);
        ZLayerRecord r = Record(kEffectShake, {2, 1, 1, 2, 3}, a);
        ExpectMoved(Drawn(r), dx, dy, fill, "shake a " + std::to_string(a));
    }
    // Swing: the sine of the phase along (ax, ay).
    struct Swing {
        int a, b, dx, dy;
    };
    const Swing swings[] = {{1024, 256, 3, -2}, {1024, 768, -3, 2}, {1024, 0, 0, 0}, {512, 256, 1, -1}};
    for (const Swing& s : swings) {
        ZLayerRecord r = Record(kEffectSwing, {3, -2, 1, 2, 3}, s.a, s.b);
        ExpectMoved(Drawn(r), s.dx, s.dy, fill, "swing b " + std::to_string(s.b));
    }
    // Alternating shake: records share one flag, so two draws go opposite ways.
    ZLayerRecord first = Record(kEffectAlternate, {2, 1}, 1024), second = Record(kEffectAlternate, {2, 1}, 1024);
    ExpectMoved(Drawn(first), 2, 1, kMark, "alternate first");
    ExpectMoved(Drawn(second), -2, -1, kMark, "alternate second");
    ExpectMoved(Drawn(first), 2, 1, kMark, "alternate third");
    // Ranges far beyond the screen move everything out without trouble.
    ZLayerRecord far = Record(kEffectAlternate, {INT32_MAX, INT32_MIN, 9, 9, 9}, 1024);
    const CSurface32 gone = Drawn(far);
    EXPECT_EQ(gone.GetPixel(3, 2), kOpaque | 0x090909u);
}

TEST_F(LayerEffect, FlickerHidesOnlyWhileFadingAndDecidesOncePerPeriod) {
    g_System.FrameRate.FrameDelta = 50;
    const uint32_t fill = kOpaque | 0x00203040u;
    // Probability 100: every new period hides; the decision holds within one.
    ZLayerRecord r = Record(kEffectFlicker, {100, 100, 0x20, 0x30, 0x40}, 512);
    EXPECT_EQ(Drawn(r).GetPixel(1, 1), Num(1, 1));  // 0 -> 50: same period
    EXPECT_EQ(Drawn(r).GetPixel(1, 1), fill);       // 50 -> 100: new period
    EXPECT_EQ(Drawn(r).GetPixel(1, 1), fill);       // 100 -> 150: held
    r.m_ApplyRate = 1024;
    EXPECT_EQ(Drawn(r).GetPixel(1, 1), Num(1, 1));  // steady at full strength
    // Probability 0 never hides; without a colour the hidden picture is black.
    ZLayerRecord never = Record(kEffectFlicker, {0, 1}, 512);
    EXPECT_EQ(Drawn(never).GetPixel(1, 1), Num(1, 1));
    ZLayerRecord black = Record(kEffectFlicker, {100, 0}, 512);  // a period of 0 counts as 1
    EXPECT_EQ(Drawn(black).GetPixel(1, 1) & 0xFFFFFFu, 0u);
}

TEST_F(LayerEffect, RuleWipeCoversTheDarkestPartsFirst) {
    // A rule of four grey levels across; edge width 0.
    ZRuleSlots slots;
    slots[3].m_Plane = std::make_unique<CSurface32>(4, 1);
    const int greys[] = {0, 100, 180, 255};
    for (int x = 0; x < 4; ++x) slots[3].m_Plane->SetPixel(x, 0, static_cast<uint32_t>(greys[x]));
    struct Case {
        int a;
        int covered;  // columns 0..covered-1 show the colour
    };
    // a' = a x 256 >> 10: 128 covers greys up to 128, 200 up to 200.
    const Case cases[] = {{512, 2}, {800, 3}, {1024, 4}, {1, 1}};
    const uint32_t colour = kOpaque | 0x00C08040u;
    for (const Case& c : cases) {
        ZLayerRecord r = Record(kEffectRuleWipe, {203, 0xC0, 0x80, 0x40}, c.a);
        r.m_Rules = &slots;
        const CSurface32 dst = Drawn(r, 4, 1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.GetPixel(x, 0) & 0xFFFFFFu, (x < c.covered ? colour : Num(x, 0)) & 0xFFFFFFu)
                << "a " << c.a << " column " << x;
    }
    // A slot whose picture is not loaded: the picture as it is.
    ZLayerRecord other = Record(kEffectRuleWipe, {204}, 512);
    other.m_Rules = &slots;
    EXPECT_EQ(Drawn(other, 4, 1).GetPixel(0, 0), Num(0, 0));
}

// ---------------------------------------------------------------- composition

class LayerEffectScreen : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        m_SavedDelta = g_System.FrameRate.FrameDelta;
        g_System.FrameRate.FrameDelta = 50;
        ZLayerRecord::ResetSharedState();
    }
    void TearDown() override {
        g_System.FrameRate.FrameDelta = m_SavedDelta;
        LayerScreenTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_Base->UpdateFrame();
    }
    int m_SavedDelta = 0;
};

TEST_F(LayerEffectScreen, EachRecordMovesEverythingBelowItAndTheLayersAboveStayPut) {
    // Layer 0 red ground, layer 1 a green square at (20, 20), layer 2 a blue
    // square at (40, 40). Alternating shakes of 10 pixels to the right on
    // layer 0 (white strips) and on layer 1; layer 2 is drawn on top afterwards.
    m_Base->GetLayer(0)->LoadReady("<:FF0000");
    m_Base->GetLayer(1)->LoadReady("<10*10:00FF00");
    m_Base->GetLayer(1)->SetPosition(20, 20);
    m_Base->UpdateScreen();
    Frames(2);
    m_Base->AddLayerEffect(0, kEffectAlternate, 0, 0, 0, {10, 0, 255, 255, 255});
    m_Base->AddLayerEffect(1, kEffectAlternate, 0, 0, 0, {10, 0});
    m_Base->StartLayerEffects();
    m_Base->GetLayer(2)->LoadReady("<10*10:0000FF");
    m_Base->GetLayer(2)->SetPosition(40, 40);
    m_Base->UpdateScreen();
    Frames(2);
    // In one composition the first record moves right, the second left: the
    // ground comes back to its place with the white strip pushed out and
    // leaving what the screen held on the right; the green square ends 10 to
    // the left; the blue one was drawn after both.
    const struct {
        int x, y;
        uint32_t rgb;
    } want[] = {{0, 0, 0xFF0000u},  {5, 25, 0xFF0000u},  {10, 25, 0x00FF00u}, {19, 25, 0x00FF00u},
                {20, 25, 0xFF0000u}, {45, 45, 0x0000FFu}, {55, 45, 0xFF0000u}, {75, 5, 0xFF0000u}};
    for (const auto& w : want) EXPECT_EQ(Rgb(w.x, w.y), w.rgb) << w.x << "," << w.y;

    // Ending without a fade-out: the next composition draws plainly again.
    m_Base->EndLayerEffects();
    Frames(1);
    EXPECT_EQ(m_Base->Effects().Count(), 0);
    EXPECT_EQ(Rgb(25, 25), 0x00FF00u);
    EXPECT_EQ(Rgb(15, 25), 0xFF0000u);
    EXPECT_EQ(Rgb(75, 5), 0xFF0000u);
}

TEST_F(LayerEffectScreen, OneRecordWritesStraightIntoTheScreen) {
    // n = 1: the group goes to the work plane and the record into the screen.
    // A green ground with a red quarter; the zoom on layer 7 acts on the top
    // layer 1 and shows the red quarter over the whole screen.
    m_Base->GetLayer(0)->LoadReady("<:00FF00");
    m_Base->GetLayer(1)->LoadReady("<40*30:FF0000");
    m_Base->AddLayerEffect(7, kEffectZoom, 0, 0, 0, {0, 0, 40, 30});
    m_Base->StartLayerEffects();
    m_Base->UpdateScreen();
    Frames(2);
    EXPECT_EQ(m_Base->Effects().Count(), 1);
    EXPECT_EQ(Rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(79, 59), 0xFF0000u);
}

// ---------------------------------------------------------------- saved state

TEST_F(LayerEffect, TheListRoundTripsCurrentAndReadyRecordsThroughAFileImage) {
    g_System.FrameRate.FrameDelta = 120;
    ZRuleSlots slots;
    ZLayerRecordList list;
    list.SetRuleSlots(&slots);
    list.Add(4, kEffectWave, 300, 200, 1000, {8, 4, 1, 2, 3});
    list.Add(1, kEffectRuleWipe, 0, 0, 0, {201});
    list.Start();
    list.UpdateAll();
    list.End();
    list.Add(9, kEffectFlicker, 10, 20, 30, {});
    ZSerialize saved;
    list.Save(saved);
    EXPECT_EQ(saved.BlockCount(), 4u);  // FLT, two current FIF, one ready FIF
    // Running and ready records together still make a file that can be written.
    std::vector<uint8_t> image;
    ASSERT_TRUE(saved.BuildImage(image));
    ZSerialize s;
    ASSERT_TRUE(s.LoadFromBytes(image.data(), image.size(), 0));

    ZLayerRecordList back;
    back.SetRuleSlots(&slots);
    back.Load(s);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.DrawOrder(), list.DrawOrder());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(back.LayerAt(i), list.LayerAt(i));
    const ZLayerRecord& a = list.Current()[0];
    const ZLayerRecord& b = back.Current()[0];
    EXPECT_EQ(b.m_Mode, kEffectWave);
    EXPECT_EQ(b.m_Opt, a.m_Opt);
    EXPECT_EQ(b.m_ApplyStage, ZLayerRecord::kFadingIn);
    EXPECT_EQ(b.m_ApplyRate, a.m_ApplyRate);
    EXPECT_EQ(b.m_PhaseRate, a.m_PhaseRate);
    EXPECT_EQ(b.m_ApplyTimer, 120);
    EXPECT_EQ(b.m_PhaseTimer, 120);
    EXPECT_TRUE(b.m_EndFlag);
    EXPECT_EQ(back.Current()[1].m_Rules, &slots);
    ASSERT_EQ(back.Ready().size(), 1u);
    EXPECT_EQ(back.Ready()[0].m_Mode, kEffectFlicker);
    EXPECT_EQ(back.Ready()[0].m_FroSpeed, 20);
    back.Start();
    EXPECT_EQ(back.LayerAt(0), 9);
}

TEST_F(LayerEffect, ARestoredRuleWipeDrawsInItsOwnColour) {
    // The list held a red wipe that had drawn; the game loaded has a blue one.
    ZRuleSlots slots;
    slots[0].m_Plane = std::make_unique<CSurface32>(4, 1);  // all grey 0
    auto wipe = [&](int r, int g, int b) {
        ZLayerRecordList list;
        list.SetRuleSlots(&slots);
        list.Add(0, kEffectRuleWipe, 1000, 0, 0, {200, r, g, b});
        list.Start();
        g_System.FrameRate.FrameDelta = 500;
        list.UpdateAll();
        return list;
    };
    ZLayerRecordList blue = wipe(0, 0, 255);
    ZSerialize s;
    blue.Save(s);
    ZLayerRecordList list = wipe(255, 0, 0);
    const CSurface32 src = Numbered(4, 1);
    CSurface32 dst(4, 1);
    list.Apply(0, dst, src);
    EXPECT_EQ(dst.GetPixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
    list.Load(s);
    list.Apply(0, dst, src);
    EXPECT_EQ(dst.GetPixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(LayerEffect, ALoadRefusesCountsAndOrdersThatDoNotFit) {
    // A file claiming a billion records, and one whose draw order names a
    // position without a record.
    auto block = [](int32_t infoSize, uint32_t ready, std::vector<int32_t> layers, std::vector<int32_t> order) {
        ZSerialize s;
        s.SetMode(true);
        std::vector<int32_t> none;
        s.Start("FLT", 0);
        s.Set(infoSize, "m_InfoSize");
        s.Set(ready, "m_InfoReady_size");
        s.Set(&layers, "m_Layer");
        s.Set(&none, "m_LayerReady");
        s.Set(&order, "m_DrawOrder");
        s.End();
        return s;
    };
    ScopedLogCapture log;
    SetLogShowWarning(true);
    ZSerialize huge = block(1000000000, 4000000000u, {}, {});
    ZLayerRecordList list;
    list.Load(huge);
    EXPECT_TRUE(list.Current().empty());
    EXPECT_TRUE(list.Ready().empty());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.UpdateAll());

    ZSerialize bad = block(2, 0, {3, 1}, {5, 0});
    ZLayerRecordList other;
    other.Load(bad);
    EXPECT_EQ(other.DrawOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(other.LayerAt(0), 1);
    SetLogShowWarning(false);
    EXPECT_GE(log.Lines().size(), 2u);
}

}  // namespace
