// Motion paths: segment rectangles of every mode, the path's timing over
// several segments and its exact end, when a path is active, the PAN/PIF
// blocks, and the layer manager playing a path in place of the screen change.
#include "layer/MotionPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Serialize.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

using layertest::Bmp;

ZPathSegment Segment(int mode, int time, VRect start, VRect end, int speed = 0) {
    ZPathSegment s;
    s.Mode = mode;
    s.EndTime = time;
    s.StartPos = start;
    s.EndPos = end;
    s.StartSpeed = speed;
    return s;
}

TEST(MotionPathSegment, RectanglesOfEveryMode) {
    struct Case {
        const char* name;
        ZPathSegment seg;
        int t;
        VRect want;
    };
    const VRect a{0, 0, 640, 480}, b{320, 240, 960, 720};
    const std::vector<Case> cases = {
        {"jump holds its start", Segment(0, 1000, a, b), 999, a},
        {"jump at its end", Segment(0, 1000, a, b), 1000, b},
        {"linear half way", Segment(1, 1000, a, b), 500, {160, 120, 800, 600}},
        {"linear truncates toward zero", Segment(1, 3, {0, 0, 0, 0}, {-10, 10, 0, 0}), 1, {-3, 3, 0, 0}},
        {"linear past its end", Segment(1, 1000, a, b), 5000, b},
        // From rest the rectangle covers a quarter of its way at half its time.
        {"accelerated from rest", Segment(2, 1000, {0, 0, 100, 100}, {400, 0, 500, 100}), 500, {100, 0, 200, 100}},
        // Only the bottom-right corner moves: it starts at the start speed
        // (100 px/s over 200 px in 1 s: 100 + 0.1 x (0.1 x 100 + 100) = 111).
        {"accelerated bottom-right only", Segment(2, 1000, {0, 0, 100, 100}, {0, 0, 300, 100}, 100), 100,
         {0, 0, 111, 100}},
        // Both corners: the bottom-right one in proportion to its way.
        // (left: v 25, a 12.5 -> 37.5 after 1 s; right: v 50, a 25 -> 75.)
        {"accelerated both corners", Segment(2, 2000, {0, 0, 10, 10}, {100, 0, 210, 10}, 25), 1000, {37, 0, 85, 10}},
        {"accelerated nothing moves", Segment(2, 800, {5, 6, 7, 8}, {5, 6, 7, 8}, 90), 400, {5, 6, 7, 8}},
        {"a time of 0 is its end", Segment(1, 0, a, b), 0, b},
    };
    for (Case c : cases) {
        VRect got;
        ASSERT_TRUE(c.seg.RectAt(c.t, got)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
    ZPathSegment unknown = Segment(5, 1000, a, b);
    VRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(unknown.RectAt(500, untouched));
    EXPECT_EQ(untouched, (VRect{1, 2, 3, 4}));
}

TEST(MotionPathSegment, AnAcceleratedMoveEndsExactlyOnItsEndAndStaysWithinInt) {
    // Speeds that leave rounding behind in doubles, and absurd ones.
    const int speeds[] = {0, 1, 37, 123456, -999, 2147483647};
    for (int speed : speeds) {
        ZPathSegment seg = Segment(2, 7, {3, -7, 1001, 333}, {-301, 97, 2, 7777}, speed);
        VRect r;
        seg.RectAt(3, r);  // works the coefficients out
        ASSERT_TRUE(seg.RectAt(7, r));
        EXPECT_EQ(r, (VRect{-301, 97, 2, 7777})) << speed;
    }
    ZPathSegment wild = Segment(2, 2147483647, {INT32_MIN, 0, INT32_MAX, 0}, {INT32_MAX, 1, INT32_MIN, 1}, INT32_MAX);
    VRect r;
    EXPECT_TRUE(wild.RectAt(1073741823, r));
}

TEST(MotionPath, SegmentsFollowOneAnotherAndThePathEndsOnItsLastPoint) {
    ZMotionPath path;
    path.AddSegment(1, 1000, {0, 0, 100, 100}, {100, 0, 200, 100}, 0);
    path.AddSegment(1, 500, {100, 0, 200, 100}, {100, 50, 200, 150}, 0);
    path.AddSegment(0, 0, {9, 9, 9, 9}, {9, 9, 9, 9}, 0);  // a segment of no time is never shown
    EXPECT_EQ(path.OffsetTimes(), (std::vector<int32_t>{1000, 1500, 1500}));
    struct Case {
        int t;
        bool inPath;
        VRect want;
    };
    const Case cases[] = {
        {0, true, {0, 0, 100, 100}},         {999, true, {99, 0, 199, 100}},
        {1000, true, {100, 0, 200, 100}},    {1200, true, {100, 20, 200, 120}},
        {1499, true, {100, 49, 200, 149}},   {1500, false, {9, 9, 9, 9}},
        {1000000, false, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        VRect got;
        EXPECT_EQ(path.RectAt(c.t, got), c.inPath) << c.t;
        EXPECT_EQ(got, c.want) << c.t;
    }
    // Without the empty segment the path ends on the second one's end.
    ZMotionPath two;
    two.AddSegment(1, 1000, {0, 0, 100, 100}, {100, 0, 200, 100}, 0);
    two.AddSegment(2, 500, {100, 0, 200, 100}, {100, 50, 200, 150}, 40);
    VRect end;
    EXPECT_FALSE(two.RectAt(1500, end));
    EXPECT_EQ(end, (VRect{100, 50, 200, 150}));
}

class MotionPathFiles : public DataFileTest {};

TEST_F(MotionPathFiles, APathIsActiveOnlyWithAPictureThatLoadedAndASegment) {
    Put("pan.bmp", Bmp(4, 4, [](int, int) { return 0x808080u; }));
    ZMotionPath path;
    path.AddSegment(1, 100, {0, 0, 2, 2}, {2, 2, 4, 4}, 0);
    EXPECT_FALSE(path.IsActive());  // a segment without a picture
    path.SetPicture("missing.bmp");
    EXPECT_EQ(path.PictureName(), "");
    EXPECT_FALSE(path.IsActive());
    path.SetPicture("pan.bmp");
    EXPECT_TRUE(path.IsActive());
    // A later picture that fails leaves no picture to play.
    path.SetPicture("missing.bmp");
    EXPECT_FALSE(path.IsActive());

    ZMotionPath pictureOnly;
    pictureOnly.SetPicture("pan.bmp");
    EXPECT_FALSE(pictureOnly.IsActive());
    pictureOnly.AddSegment(0, 10, {}, {}, 0);
    EXPECT_TRUE(pictureOnly.IsActive());
    pictureOnly.Clear();
    EXPECT_FALSE(pictureOnly.IsActive());
    EXPECT_TRUE(pictureOnly.OffsetTimes().empty());
}

TEST_F(MotionPathFiles, TheBlocksRoundTripAndAMissingPictureLeavesThePathInactive) {
    Put("pan.bmp", Bmp(4, 4, [](int, int) { return 0x808080u; }));
    ZMotionPath path;
    path.SetPicture("pan.bmp");
    path.AddSegment(2, 700, {1, 2, 3, 4}, {5, 6, 7, 8}, 90);
    path.AddSegment(0, 300, {-1, -2, -3, -4}, {10, 20, 30, 40}, 0);
    VRect r;
    path.RectAt(100, r);
    ZSerialize s;
    path.Save(s);
    EXPECT_EQ(s.BlockCount(), 3u);  // PAN and two PIF

    ZMotionPath back;
    back.Load(s);
    EXPECT_TRUE(back.IsActive());
    EXPECT_EQ(back.PictureName(), "pan.bmp");
    EXPECT_EQ(back.OffsetTimes(), (std::vector<int32_t>{700, 1000}));
    ASSERT_EQ(back.Segments().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ZPathSegment& a = path.Segments()[i];
        const ZPathSegment& b = back.Segments()[i];
        EXPECT_EQ(b.Mode, a.Mode);
        EXPECT_EQ(b.EndTime, a.EndTime);
        EXPECT_EQ(b.StartPos, a.StartPos);
        EXPECT_EQ(b.EndPos, a.EndPos);
        EXPECT_EQ(b.StartSpeed, a.StartSpeed);
        EXPECT_FALSE(b.m_Valid);
    }
    VRect again;
    back.RectAt(100, again);
    EXPECT_EQ(again, r);

    // The picture has gone by the time the game is loaded.
    std::filesystem::remove(m_Dir + "pan.bmp");
    vld::ForgetDirectoryCache();
    ZSerialize s2;
    path.Save(s2);
    ZMotionPath gone;
    gone.Load(s2);
    EXPECT_EQ(gone.PictureName(), "");
    EXPECT_FALSE(gone.IsActive());
    EXPECT_EQ(gone.Segments().size(), 2u);
}

TEST(MotionPath, AScriptCannotAddSegmentsWithoutEndAndTimesStayWithinInt) {
    ZMotionPath path;
    ScopedLogCapture log;
    for (int i = 0; i < ZMotionPath::kMaxSegments + 3; ++i) path.AddSegment(1, INT32_MAX, {}, {}, 0);
    EXPECT_EQ(path.Segments().size(), static_cast<size_t>(ZMotionPath::kMaxSegments));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(path.OffsetTimes().back(), INT32_MAX);
}

// ---------------------------------------------------------------- through the layer manager

class MotionPathScreen : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        m_SavedDelta = g_System.FrameRate.FrameDelta;
        g_System.FrameRate.FrameDelta = 50;
        // A 4 x 4 picture of quarters: red, green / blue, white.
        Put("pan.bmp", Bmp(4, 4, [](int x, int y) {
                return y < 2 ? (x < 2 ? 0xFF0000u : 0x00FF00u) : (x < 2 ? 0x0000FFu : 0xFFFFFFu);
            }));
    }
    void TearDown() override {
        g_System.FrameRate.FrameDelta = m_SavedDelta;
        LayerScreenTest::TearDown();
    }
    int m_SavedDelta = 0;
};

TEST_F(MotionPathScreen, ThePathReplacesTheChangeAndTheNewContentsShowAtItsEnd) {
    m_Base->GetLayer(0)->LoadReady("<:000000");
    m_Base->UpdateScreen();
    m_Base->UpdateFrame();
    m_Base->UpdateFrame();
    // A cross-fade is set, but the path plays instead: the red quarter for
    // 100 ms, then a jump to the white one for 100 ms.
    m_Base->SetScreenTrans(46, 64);
    m_Base->SetPathPicture("pan.bmp");
    m_Base->AddPathSegment(0, 100, {0, 0, 2, 2}, {2, 2, 4, 4}, 0);
    m_Base->AddPathSegment(0, 100, {2, 2, 4, 4}, {2, 2, 4, 4}, 0);
    m_Base->GetLayer(1)->LoadReady("<10*10:00FFFF");
    m_Base->UpdateScreen();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kMotionPath);
    const uint32_t frames[] = {0xFF0000u, 0xFFFFFFu, 0xFFFFFFu};  // phases 50, 100, 150
    for (uint32_t want : frames) {
        m_Base->UpdateFrame();
        EXPECT_EQ(Rgb(0, 0), want);
        EXPECT_EQ(Rgb(79, 59), want);
    }
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kMotionPath);
    m_Base->UpdateFrame();  // phase 200: over
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    EXPECT_FALSE(m_Base->MotionPath().IsActive());
    // The whole screen shows the layers again, not just what changed.
    EXPECT_EQ(Rgb(5, 5), 0x00FFFFu);
    EXPECT_EQ(Rgb(79, 59), 0x000000u);

    // The next change has no path: the cross-fade runs.
    m_Base->GetLayer(1)->ClearReady();
    m_Base->UpdateScreen();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
}

TEST_F(MotionPathScreen, APathSavedBeforeItPlayedPlaysAfterTheGameIsLoaded) {
    m_Base->SetPathPicture("pan.bmp");
    m_Base->AddPathSegment(1, 200, {0, 0, 2, 2}, {2, 0, 4, 2}, 0);
    ZSerialize s;
    m_Base->Save(s);

    ZLayerBase other;
    other.ResizeScreenPlanes();
    g_LayerBase = &other;
    other.Load(s);
    for (int i = 0; i < 5 && other.GetState() != ZLayerBase::kIdle; ++i) other.UpdateFrame();
    ASSERT_EQ(other.GetState(), ZLayerBase::kIdle);
    other.UpdateScreen();
    EXPECT_EQ(other.GetState(), ZLayerBase::kMotionPath);
    other.UpdateFrame();
    EXPECT_EQ(Rgb(0, 0), 0xFF0000u);
    g_LayerBase = m_Base.get();
}

TEST_F(MotionPathScreen, ASegmentWithoutARectangleHoldsThePicture) {
    m_Base->GetLayer(0)->LoadReady("<:00FF00");
    m_Base->UpdateScreen();
    m_Base->UpdateFrame();
    m_Base->UpdateFrame();
    m_Base->SetPathPicture("pan.bmp");
    m_Base->AddPathSegment(9, 100, {0, 0, 2, 2}, {0, 0, 2, 2}, 0);
    m_Base->UpdateScreen();
    m_Base->UpdateFrame();
    EXPECT_EQ(Rgb(3, 3), 0x00FF00u);
    m_Base->UpdateFrame();
    EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
}

}  // namespace
