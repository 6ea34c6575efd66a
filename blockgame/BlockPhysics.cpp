// Ball, racket and block physics of the mini game: the ball moves in 16.16
// field coordinates, eight probes around it decide what it touches, and
// blocks, walls and the racket reflect it.
#include <algorithm>
#include <cstdint>

#include "blockgame/BlockGame.h"
#include "core/Input.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "platform/CosTable.h"
#include "sound/SoundEffect.h"

namespace {

// Moves the ball in small steps, turns it at what it touches and removes the blocks it hits.
// MoveBall runs StepBall several times a frame; StepBall moves, probes the map and the racket,
// sets the new direction and then passes each probe to HitCell, which changes the map and raises
// m_Lost or m_Cleared for the flow to read. Ball and racket share field coordinates, and the
// field's origin is added only for the screen. Angles wrap at 512, and the sine is the cosine
// taken 128 steps earlier.
int Cos(int i) { return vld::CosTable(i & 511); }

// The racket's left edge for a centre c.
int LeftOf(int c, int width) { return c - width / 2; }

}  // namespace

// The gap is the space below the racket: a field 400 high with a racket of 16 and a gap of 10
// gives top 374 and bottom 390. Center reads the field and racket widths, so it comes after they
// are stored.
void ZBlockRacket::Init(int fieldLeft, int fieldTop, int fieldWidth, int fieldHeight, int racketWidth,
                        int racketHeight, int gap, int ballWidth) {
    m_FieldLeft = fieldLeft;
    m_FieldTop = fieldTop;
    m_FieldW = fieldWidth;
    m_FieldH = fieldHeight;
    m_Width = racketWidth;
    m_Height = racketHeight;
    m_BallW = ballWidth;
    m_Top = fieldHeight - racketHeight - gap;
    m_Bottom = fieldHeight - gap;
    m_ScreenY = fieldTop + fieldHeight - racketHeight - gap;
    Center();
    m_Move = 0;
}

void ZBlockRacket::Center() {
    m_Center = m_FieldW / 2;
    // Makes the next FollowMouse measure its movement from the middle and not from where the last
    // life ended.
    m_PrevCenter = m_Center;
    m_Left = LeftOf(m_Center, m_Width);
    // The right edge comes from the left one, so an odd width stays exact: 61 runs from centre -
    // 30 to centre + 31.
    m_Right = m_Width + m_Left;
    m_ScreenX = m_FieldLeft + m_Left;
}

void ZBlockRacket::FollowMouse() {
    int x = 0, y = 0;
    if (g_Input) g_Input->FrameMousePos(x, y);
    FollowMouse(x);
}

// The limit is half a ball from the walls, not half a racket, so the racket may stick out of the
// field. With a field of 400 and a ball of 16, a mouse at field x 3 gives centre 8, and one at 500
// gives 391.
void ZBlockRacket::FollowMouse(int mouseX) {
    int c = mouseX - m_FieldLeft;
    int a = m_BallW / 2;
    if (c < a) c = a;
    else if (c > m_FieldW - a) c = m_FieldW - a - 1;
    m_Center = c;
    m_Left = LeftOf(c, m_Width);
    m_Right = m_Width + m_Left;
    m_ScreenX = m_FieldLeft + m_Left;
    // The movement since the last call; StepBall uses its sign to tilt the bounce and to decide on
    // the speed boost.
    m_Move = c - m_PrevCenter;
    m_PrevCenter = c;
}

// Puts the physics and the stage settings back to defaults. The lives and the probe offsets in
// tuning 0 to 15 are not touched.
void ZBlockSDKGameObject::ResetPhysics() {
    for (auto& slot : m_FadeSlots) slot = ZBlockFadeSlot{};
    m_Ball = ZBlockBall{};
    static constexpr int kDefaults[] = {15, 23000, 32000, 500, 10000, 5000, 28000};
    // The defaults must stay in the order of the tuning indexes from kSubSteps on: 15 steps, speed
    // 23000 to 32000, slowdown divisor 500, block boost 10000, racket boost 5000.
    std::copy(std::begin(kDefaults), std::end(kDefaults), m_Tuning.begin() + kSubSteps);
    m_BlockMap.clear();
    m_BlockW = m_BlockH = 1;
    m_Cols = m_Rows = 0;
    m_FieldLeft = m_FieldTop = 0;
    m_Racket.m_Left = m_Racket.m_Top = m_Racket.m_Right = m_Racket.m_Bottom = 0;
    m_Racket.m_Move = 0;
    m_Broken = 0;
    m_Lost = m_Cleared = false;
    m_ThroughAllowed = true;
    m_BottomReflects = false;
    m_NextStage.clear();
    m_TextStyle =
        "<FONT=1><COL=\"FFFFFF\"><GCOL=\"FFAA44\"><SHADOW=2,2><TRACK=-10><SIZE=28><G><S><B><I><O>";
    m_BgmPrepared = false;
    m_LifeUnits = 20;
    m_BlockLayer = m_RacketLayer = nullptr;
}

// The order is top, bottom, left, right, then upper left, lower right, lower left, upper right.
// StepBall groups the probes by these numbers and HitCell gives probe 0 a special role. For a 16
// by 16 ball, probe 4 is at (5, 5) and probe 5 at (12, 12).
void ZBlockSDKGameObject::SetProbeOffsets() {
    const int w = m_BallW, h = m_BallH;
    const int xs[8] = {w / 2, w / 2, 0, w, w / 4 + 1, 3 * w / 4, w / 4 + 1, 3 * w / 4};
    const int ys[8] = {0, h, h / 2, h / 2, h / 4 + 1, 3 * h / 4, 3 * h / 4, h / 4 + 1};
    for (int i = 0; i < 8; ++i) {
        m_Tuning[i] = xs[i];
        m_Tuning[8 + i] = ys[i];
    }
}

// The sides are tested before the bottom, so a cell below the field but beyond its side counts as
// wall. A cell missing from the map reads as empty.
int ZBlockSDKGameObject::CellAt(int col, int row) const {
    if (col < 0 || row < 0 || col >= m_Cols) return kCellWall;
    if (row >= m_Rows) return kCellBelow;
    size_t i = static_cast<size_t>(row) * m_Cols + col;
    return i < m_BlockMap.size() ? m_BlockMap[i] : 0;
}

bool ZBlockSDKGameObject::IsSolidCell(int col, int row) const {
    int v = CellAt(col, row);
    if (v == kCellWall) return true;
    if (v == kCellBelow) return false;
    // Bit 0 makes a block reflect and bit 1 makes it count toward the clear, so 2 is a block that
    // counts but lets the ball through, and 3 does both.
    return (v & 1) != 0;
}

bool ZBlockSDKGameObject::IsCountedCell(int col, int row) const {
    if (col < 0 || row < 0 || col >= m_Cols || row >= m_Rows) return false;
    return (CellAt(col, row) & 2) != 0;
}

void ZBlockSDKGameObject::SetCell(int col, int row, int value) {
    if (col < 0 || row < 0 || col >= m_Cols || row >= m_Rows) return;
    size_t i = static_cast<size_t>(row) * m_Cols + col;
    if (i < m_BlockMap.size()) m_BlockMap[i] = value;
}

// Reports a loss once: the flag is taken back and the ball renewed, which also makes it alive
// again for HitCell.
bool ZBlockSDKGameObject::TakeLostBall() {
    if (!m_Lost) return false;
    m_Ball = ZBlockBall{};
    m_Lost = false;
    return true;
}

// Takes the centre in field pixels but the racket's top in screen pixels, hence the subtraction of
// m_FieldTop. The shift is done unsigned because a position may be negative.
void ZBlockSDKGameObject::PlaceBallOnRacket(ZBlockBall& ball, int centreX, int racketScreenTop, bool through) {
    ball.x = static_cast<int>(static_cast<uint32_t>(centreX - m_BallW / 2) << 16);
    ball.y = static_cast<int>(static_cast<uint32_t>(racketScreenTop - m_BallH - m_FieldTop) << 16);
    ball.through = through;
}

void ZBlockSDKGameObject::GetBallScreenPos(const ZBlockBall& ball, int& x, int& y, bool& through) const {
    x = m_FieldLeft + (ball.x >> 16);
    y = m_FieldTop + (ball.y >> 16);
    through = ball.through;
}

void ZBlockSDKGameObject::MoveBall() {
    m_FrameFactor = std::clamp(g_System.FrameRate.GetLoad(), 0, 199);
    for (int i = 0; i < m_Tuning[kSubSteps]; ++i) StepBall(m_Ball);
}

void ZBlockSDKGameObject::_under_PlaySound(int slot) {
    if (g_SoundEffectSet) g_SoundEffectSet->Play(slot);
}

void ZBlockSDKGameObject::StepBall(ZBlockBall& ball) {
    // 1. Slowdown; a divisor of 0 or less means none (it would divide by zero).
    if (!ball.through) {
        // With the defaults a speed of 32000 loses 64 in one step and sinks toward the floor of
        // 23000. A through ball keeps its speed.
        if (m_Tuning[kSlowDivisor] > 0) ball.speed -= ball.speed / m_Tuning[kSlowDivisor];
        if (ball.speed < m_Tuning[kMinSpeed]) ball.speed = m_Tuning[kMinSpeed];
    }
    // 2. Motion, left to right with the division by 100 last; held in 64 bits
    // so tuning values from a stage cannot overflow it.
    const int d = ball.direction;
    // Speed counts in units of 256, so smaller differences do not change the motion.
    const int64_t s = ball.speed / 256;
    ball.x = static_cast<int>(static_cast<int64_t>(ball.x) + int64_t{Cos(d) / 256} * s * m_FrameFactor / 100);
    ball.y = static_cast<int>(static_cast<int64_t>(ball.y) +
                              int64_t{-(Cos(d - 128) / 256)} * s * m_FrameFactor / 100);
    // 3. Collision tests only when the integer position changed.
    const int px = ball.x >> 16, py = ball.y >> 16;
    if (px == ball.lastX && py == ball.lastY) return;
    ball.lastX = px;
    ball.lastY = py;

    // 4. Probes.
    const int bw = std::max(m_BlockW, 1), bh = std::max(m_BlockH, 1);
    int col[8], row[8], kind[8];
    bool racketTouched = false, centreHit = false;
    int zone = 0;
    const int band = (2 * m_BallW) / 3;
    for (int i = 0; i < 8; ++i) {
        const int qx = px + m_Tuning[i], qy = py + m_Tuning[8 + i];
        // (q + size) / size - 1 rounds toward minus infinity for q >= -size.
        col[i] = (qx + bw) / bw - 1;
        // With blocks 20 high, qy = -5 gives 15 / 20 - 1 = -1, the wall above; plain division
        // would give row 0.
        row[i] = (qy + bh) / bh - 1;
        kind[i] = CellAt(col[i], row[i]) != 0 ? 1 : 0;
        const ZBlockRacket& r = m_Racket;
        if (r.m_Left <= qx && qx < r.m_Right && r.m_Top <= qy && qy < r.m_Bottom) {
            // Overrides the cell's kind, so step 7 skips this probe.
            kind[i] = 10;
            if (m_RacketLayer) m_RacketLayer->PlayAnime(0, 1);
            racketTouched = true;
            const int centre = (r.m_Left + r.m_Right) / 2;
            // Only the bottom probe can make a through ball, within a fifth of the ball's width of
            // the racket's centre: 3 pixels either way for a ball of 16.
            if (i == 1 && m_ThroughAllowed && centre - m_BallW / 5 <= qx && qx <= centre + m_BallW / 5)
                centreHit = true;
            if (r.m_Left <= qx && qx < r.m_Left + band) zone = -1;
            else if (r.m_Right - band <= qx && qx < r.m_Right) zone = 1;
        }
    }
    // 5. Through ball.
    if (racketTouched) {
        if (centreHit) {
            ball.through = true;
            ball.speed = m_Tuning[kMaxSpeed];
        } else {
            ball.through = false;
        }
    }
    // 6. Racket bounce.
    const bool onRacket = std::find(std::begin(kind), std::end(kind), 10) != std::end(kind);
    // Only a falling ball bounces. One that is already rising inside the racket is left to step 7
    // and not turned again.
    if (onRacket && ball.direction > 256) {
        // Mirrors down to up: 448, down right, becomes 64, up right. A racket moving right tilts
        // that to 48, and its left end would send it back at 192.
        int dir = (-ball.direction) & 511;
        if (m_Racket.m_Move > 0) dir -= 16;
        else if (m_Racket.m_Move < 0) dir += 16;
        if (zone == 1) dir -= 128;
        else if (zone == -1) dir += 128;
        if (m_Racket.m_Move != 0) ball.speed = std::min(ball.speed + m_Tuning[kRacketBoost], m_Tuning[kMaxSpeed]);
        // Keeps the bounce between 32 and 224, so the ball does not leave the racket too flat.
        if (dir < 32 || dir > 384) dir = 32;
        else if (dir > 224) dir = 224;
        ball.direction = dir;
        _under_PlaySound(1);
    } else {
        // 7. Blocks and walls.
        bool reflects[8] = {};
        bool wall = false;
        for (int i = 0; i < 8; ++i) {
            if (kind[i] != 1) continue;
            const int v = CellAt(col[i], row[i]);
            // Walls turn a through ball as well; solid blocks do not.
            if (v == kCellWall || (v == kCellBelow && m_BottomReflects)) {
                reflects[i] = true;
                wall = true;
            } else if (IsSolidCell(col[i], row[i]) && !ball.through) {
                reflects[i] = true;
            }
        }
        bool T = reflects[0] || reflects[4] || reflects[7];
        bool B = reflects[1] || reflects[5] || reflects[6];
        bool L = reflects[2] || reflects[4] || reflects[6];
        bool R = reflects[3] || reflects[5] || reflects[7];
        const int dir = ball.direction;
        // Drops the sides the ball is moving away from, so one still overlapping a block after its
        // bounce is not turned back into it.
        if (dir > 256) T = false;
        if (dir < 256) B = false;
        if (dir < 128 || dir > 384) L = false;
        if (128 < dir && dir < 384) R = false;
        if (T && B && L && R) {
            if (col[0] > m_Cols / 2) L = false;
            else R = false;
            if (row[0] > m_Rows / 2) T = false;
            else B = false;
        } else if (T && B && !(L && R)) {
            T = B = false;
        } else if (!(T && B) && L && R) {
            L = R = false;
        }
        int k = -1;
        if (T) k = L ? 1 : R ? 3 : 0;
        else if (B) k = L ? 3 : R ? 1 : 0;
        else if (L || R) k = 2;
        if (k >= 0) {
            // k = 0 mirrors vertically, 64 to 448; k = 2 horizontally, 64 to 192. A corner mirrors
            // on the diagonal: 192 against top and left gives 128 - 192, which wraps to 448.
            ball.direction = (k * 128 - ball.direction) & 511;
            if (wall) {
                int& nd = ball.direction;
                // Flat flight off a wall is turned 10 steps toward down on either side, since
                // adding 502 is the same as subtracting 10. Repeated bounces thus bring the ball
                // back to the racket.
                if (224 < nd && nd < 288) nd += 10;
                else if (nd < 32 || nd > 480) nd += 502;
                if (nd >= 512) nd -= 512;
            }
        }
    }
    // 8. Corrections.
    int& dir = ball.direction;
    // Near-vertical flight is tilted 16 steps toward the farther side, so the ball does not keep
    // to one column.
    if (120 < dir && dir < 136) dir = px <= m_FieldW / 2 ? 112 : 144;
    if (376 < dir && dir < 392) dir = px <= m_FieldW / 2 ? 400 : 368;
    // Moves flat flight 8 steps away from the horizontal, on which the ball would get no nearer to
    // the racket.
    if ((0 <= dir && dir < 8) || (256 <= dir && dir < 264)) dir += 8;
    else if ((504 <= dir && dir < 512) || (248 <= dir && dir < 256)) dir -= 8;
    for (int i = 0; i < 8; ++i) {
        if (col[i] >= 0 && col[i] < m_Cols) continue;
        // Turns a ball that is past a side wall and still heading out, which can happen because a
        // racket bounce skips step 7. The loop stops at the first outside probe, so there is at
        // most one turn.
        if (col[i] < 0 && 128 < dir && dir < 384) dir = (256 - dir) & 511;
        else if (col[i] >= m_Cols && (dir < 128 || dir > 384)) dir = (256 - dir) & 511;
        break;
    }
    // 9. Cell effects.
    for (int i = 0; i < 8; ++i) HitCell(ball, i, col[i], row[i]);
}

// Runs after the reflection, which still needs the cell's value. When several probes share a cell,
// the first empties it and the others find 0, so it counts once.
void ZBlockSDKGameObject::HitCell(ZBlockBall& ball, int probe, int col, int row) {
    if (!ball.alive) return;
    const int v = CellAt(col, row);
    if (v == 0 || v == kCellWall) return;
    if (v == kCellBelow) {
        // The ball is lost when its top probe passes the bottom, not when its lower edge does.
        if (probe == 0) {
            ball.alive = false;
            m_Lost = true;
        }
        return;
    }
    // A free slot, else the one with the smallest alpha (the first of equals).
    int slot = -1;
    for (int i = 0; i < kFadeSlots && slot < 0; ++i)
        if (m_FadeSlots[i].alpha < 0) slot = i;
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < kFadeSlots; ++i)
            if (m_FadeSlots[i].alpha < m_FadeSlots[slot].alpha) slot = i;
    }
    m_FadeSlots[slot] = ZBlockFadeSlot{255, col, row};
    // Pieces use handles 2 to 51, which keeps them apart from pictures 0 and 1 used below.
    const int h = slot + 2;
    if (m_BlockLayer) {
        const VRect area{col * m_BlockW, row * m_BlockH, (col + 1) * m_BlockW, (row + 1) * m_BlockH};
        m_BlockLayer->BltCgToCg(1, &area, h, 0, 0);
        m_BlockLayer->PlayAnime(h, h);
        m_BlockLayer->SetAnimePos(h, area.left, area.top);
        m_BlockLayer->FillCgRect(0, area.left, area.top, area.right, area.bottom, 0);
    }
    _under_PlaySound(0);
    if (IsSolidCell(col, row) && !ball.through)
        ball.speed = std::min(ball.speed + m_Tuning[kBlockBoost], m_Tuning[kMaxSpeed]);
    if (IsCountedCell(col, row)) {
        ++m_Broken;
        // Whole percent, rounded down: of 30 blocks at 80 percent, 23 give 76 and 24 give 80,
        // which clears the stage.
        if (m_Total > 0 && static_cast<int64_t>(m_Broken) * 100 / m_Total >= m_ClearPercent) m_Cleared = true;
    }
    // Comes last because the solid and counted tests above read the same cell.
    SetCell(col, row, 0);
}
