// The mini game's ball, racket, blocks and effects, without layers: the
// object's physics run on a small block map.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "blockgame/BlockGame.h"
#include "core/System.h"

namespace {

// A 200 by 200 field of 20-pixel blocks (10 by 10), a 10 by 10 ball and no racket.
class BlockPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<ZBlockSDKGameObject>();
        g->m_BlockW = g->m_BlockH = 20;
        g->m_FieldW = g->m_FieldH = 200;
        g->m_Cols = g->m_Rows = 10;
        g->m_BlockMap.assign(100, 0);
        g->m_BallW = g->m_BallH = 10;
        g->SetProbeOffsets();
    }
    void Place(int px, int py, int direction, int speed = 23000, bool through = false) {
        g->m_Ball.x = px << 16;
        g->m_Ball.y = py << 16;
        g->m_Ball.direction = direction;
        g->m_Ball.speed = speed;
        g->m_Ball.through = through;
    }
    int& Cell(int col, int row) { return g->m_BlockMap[row * 10 + col]; }
    std::unique_ptr<ZBlockSDKGameObject> g;
};

TEST_F(BlockPhysicsTest, CellValuesOutsideTheMap) {
    Cell(3, 4) = 3;
    EXPECT_EQ(g->CellAt(-1, 0), 129);
    EXPECT_EQ(g->CellAt(0, -1), 129);
    EXPECT_EQ(g->CellAt(10, 12), 129);
    EXPECT_EQ(g->CellAt(0, 10), 128);
    EXPECT_EQ(g->CellAt(3, 4), 3);
    EXPECT_TRUE(g->IsSolidCell(-1, 3));
    EXPECT_FALSE(g->IsSolidCell(3, 10));
    EXPECT_FALSE(g->IsCountedCell(-1, 3));
    EXPECT_TRUE(g->IsCountedCell(3, 4));
    g->SetCell(10, 0, 3);  // ignored
    g->SetCell(-1, 0, 3);
    EXPECT_EQ(std::count(g->m_BlockMap.begin(), g->m_BlockMap.end(), 3), 1);
}

TEST_F(BlockPhysicsTest, NearlyVerticalBallsAreTurnedByFieldHalf) {
    struct Case { int px, dir, want; } cases[] = {
        {40, 128, 112}, {150, 128, 144}, {40, 384, 400}, {150, 384, 368},
        {40, 2, 10}, {40, 258, 266}, {40, 506, 498}, {40, 250, 242},
    };
    for (const Case& c : cases) {
        SetUp();
        Place(c.px, 100, c.dir);
        g->StepBall(g->m_Ball);
        EXPECT_EQ(g->m_Ball.direction, c.want) << c.px << " " << c.dir;
    }
}

TEST_F(BlockPhysicsTest, RacketBounceByZoneMoveAndCentre) {
    // Racket 40 wide: left 80, right 120, top 180, bottom 190; the ball's
    // bottom centre (probe 1) lands at px + 5.
    struct Case { int px, dir, move, startSpeed; int wantDir, wantSpeed; bool wantThrough; } cases[] = {
        {95, 384, 0, 23000, 112, 32000, true},    // centre hit: through ball at top speed (then turned off vertical)
        {111, 400, 5, 20000, 32, 28000, false},   // right band while moving right: clamped to 32, racket boost
        {78, 384, 0, 23000, 224, 23000, false},   // left band, racket still: clamped to 224, no boost
        {95, 200, 0, 23000, 200, 32000, true},    // moving up: no bounce, but the centre contact still makes a through ball
    };
    for (const Case& c : cases) {
        SetUp();
        g->m_Racket.Init(0, 0, 200, 200, 40, 10, 10, 10);
        g->m_Racket.m_Move = c.move;
        Place(c.px, 175, c.dir, c.startSpeed);
        g->StepBall(g->m_Ball);
        EXPECT_EQ(g->m_Ball.direction, c.wantDir) << c.px;
        EXPECT_EQ(g->m_Ball.speed, c.wantSpeed) << c.px;
        EXPECT_EQ(g->m_Ball.through, c.wantThrough) << c.px;
    }
}

TEST_F(BlockPhysicsTest, ContactOutsideTheCentreEndsAThroughBall) {
    g->m_Racket.Init(0, 0, 200, 200, 40, 10, 10, 10);
    Place(111, 175, 384, 32000, true);
    g->StepBall(g->m_Ball);
    EXPECT_FALSE(g->m_Ball.through);
}

TEST_F(BlockPhysicsTest, BlocksBounceBreakAndBoostByKind) {
    // Moving up-left into the block above probe 0 (col 2, row 1).
    struct Case { int value; bool through; int wantDir, wantSpeed; } cases[] = {
        {3, false, 352, 32000},  // solid: mirrored, block boost capped at the top speed
        {3, true, 160, 23000},   // through ball passes without bounce or boost
        {2, false, 160, 23000},  // counted only: broken without bounce
    };
    for (const Case& c : cases) {
        SetUp();
        Cell(2, 1) = c.value;
        g->m_Total = 1;
        g->m_ClearPercent = 100;
        Place(50, 40, 160, 23000, c.through);
        g->StepBall(g->m_Ball);
        EXPECT_EQ(g->m_Ball.direction, c.wantDir) << c.value << c.through;
        EXPECT_EQ(g->m_Ball.speed, c.wantSpeed) << c.value << c.through;
        EXPECT_EQ(Cell(2, 1), 0);
        EXPECT_EQ(g->m_Broken, 1);
        EXPECT_TRUE(g->m_Cleared);
        EXPECT_EQ(g->m_FadeSlots[0].alpha, 255);
        EXPECT_EQ(g->m_FadeSlots[0].col, 2);
        EXPECT_EQ(g->m_FadeSlots[0].row, 1);
    }
}

TEST_F(BlockPhysicsTest, ThroughBallStillBouncesOffWalls) {
    // A through ball moving left into the left wall.
    Place(0, 100, 230, 23000, true);
    g->m_Ball.x = 1 << 13;  // an eighth of a pixel in: the next step crosses x = 0
    g->m_Ball.lastX = 99;
    g->StepBall(g->m_Ball);
    // Mirrored horizontally: 256 - 230 = 26; off a wall, below 32 turns by -10 -> 16.
    EXPECT_EQ(g->m_Ball.direction, 16);
}

TEST_F(BlockPhysicsTest, FieldBottomReflectsOrLosesTheBall) {
    for (bool reflects : {false, true}) {
        SetUp();
        g->m_BottomReflects = reflects;
        Place(100, 190, 400);
        g->StepBall(g->m_Ball);
        EXPECT_EQ(g->m_Ball.direction, reflects ? 112 : 400);
        EXPECT_FALSE(g->m_Lost);
        // Its top edge below the last row loses it either way.
        Place(100, 200, 400);
        g->m_Ball.lastY = 0;
        g->StepBall(g->m_Ball);
        EXPECT_TRUE(g->m_Lost);
        EXPECT_FALSE(g->m_Ball.alive);
        EXPECT_TRUE(g->TakeLostBall());
        EXPECT_TRUE(g->m_Ball.alive);
        EXPECT_EQ(g->m_Ball.speed, 32000);
        EXPECT_EQ(g->m_Ball.direction, 64);
        EXPECT_FALSE(g->TakeLostBall());
    }
}

TEST_F(BlockPhysicsTest, ClearPercentageCountsCountedBlocks) {
    g->m_Rows = 5;
    g->m_BlockMap.assign(50, 2);
    g->m_Total = 50;
    g->m_ClearPercent = 80;
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(g->m_Cleared) << i;
        g->HitCell(g->m_Ball, 1, i % 10, i / 10);
    }
    EXPECT_TRUE(g->m_Cleared);
    EXPECT_EQ(g->m_Broken, 40);
}

TEST_F(BlockPhysicsTest, FullFadeSlotsReuseTheSmallestAlpha) {
    for (int i = 0; i < 50; ++i) g->m_FadeSlots[i] = {100, 0, 0};
    g->m_FadeSlots[7].alpha = 15;
    g->m_FadeSlots[9].alpha = 15;
    Cell(4, 5) = 3;
    g->HitCell(g->m_Ball, 0, 4, 5);
    EXPECT_EQ(g->m_FadeSlots[7].alpha, 255);
    EXPECT_EQ(g->m_FadeSlots[7].col, 4);
    EXPECT_EQ(g->m_FadeSlots[7].row, 5);
    EXPECT_EQ(g->m_FadeSlots[9].alpha, 15);
}

TEST_F(BlockPhysicsTest, FadesShowSeventeenFramesThenFree) {
    g->m_FadeSlots[3] = {255, 1, 1};
    std::vector<int> seen;
    for (int frame = 0; frame < 20 && g->m_FadeSlots[3].alpha >= 0; ++frame) {
        seen.push_back(g->m_FadeSlots[3].alpha);
        g->UpdateFades();
    }
    ASSERT_EQ(seen.size(), 18u);
    EXPECT_EQ(seen[16], 15);
    EXPECT_EQ(seen[17], 0);
    EXPECT_EQ(g->m_FadeSlots[3].alpha, -1);
}

TEST_F(BlockPhysicsTest, HostileTuningDoesNotDivideByZeroOrOverflow) {
    g->m_Tuning[ZBlockSDKGameObject::kSlowDivisor] = 0;
    g->m_Tuning[ZBlockSDKGameObject::kMinSpeed] = 2000000000;
    Place(100, 100, 300);
    g->m_FrameFactor = 199;
    g->StepBall(g->m_Ball);
    EXPECT_EQ(g->m_Ball.speed, 2000000000);
}

TEST(BlockRacketTest, FollowsTheMouseWithinTheField) {
    ZBlockRacket r;
    r.Init(100, 50, 200, 300, 40, 10, 10, 10);
    EXPECT_EQ(r.m_Top, 280);
    EXPECT_EQ(r.m_ScreenY, 330);
    EXPECT_EQ(r.m_Left, 80);
    struct Case { int mouse, centre, move; } cases[] = {
        {150, 50, -50}, {90, 5, -45}, {400, 194, 189}, {299, 194, 0}, {295, 195, 1},
    };
    for (const Case& c : cases) {
        r.FollowMouse(c.mouse);
        EXPECT_EQ(r.m_Center, c.centre) << c.mouse;
        EXPECT_EQ(r.m_Move, c.move) << c.mouse;
        EXPECT_EQ(r.m_Left, c.centre - 20);
        EXPECT_EQ(r.m_Right, c.centre + 20);
        EXPECT_EQ(r.m_ScreenX, 100 + c.centre - 20);
    }
}

TEST(BlockParticleTest, ConvergeFromBeyondTheFarthestCorner) {
    const int savedW = g_System.ScreenWidth, savedH = g_System.ScreenHeight;
    g_System.ScreenWidth = 640;
    g_System.ScreenHeight = 480;
    g_System.Random.seed(5489u);
    for (int n = 0; n < 30; ++n) {
        ZBlockParticle p;
        p.InitImplosion(320, 240);
        EXPECT_GE(p.radius, 401);
        EXPECT_LE(p.radius, 420);
        EXPECT_EQ(p.limit, p.radius);
        int frames = 0;
        while (p.alive && frames < 1000) {
            p.Step();
            ++frames;
        }
        EXPECT_GE(frames, 59);
        EXPECT_LE(frames, 61);
    }
    g_System.ScreenWidth = savedW;
    g_System.ScreenHeight = savedH;
}

}  // namespace
