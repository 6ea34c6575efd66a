// The mini game's small effects: particles that spiral in on the ball before
// a serve, pieces of broken blocks that fade out, and the ball's afterimages.
#include <cmath>
#include <cstdint>

#include "blockgame/BlockGame.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "platform/CosTable.h"

namespace {

// Advances three effects one step per call and mirrors them to layer cells: particles circling
// inwards, alphas counting down, and a shifting history of ball positions. Where a layer is null
// the state still advances and just the drawing calls are left out. Angles are in 512ths of a
// turn, masked here so that negative ones wrap, and cosines are scaled by 65536. Particles need
// Setup, which sizes their list, then Start, then Update once per step.
int Cos(int i) { return vld::CosTable(i & 511); }

// Trail entries shown by the ball layer's cells 0, 1 and 2.
constexpr int kTrailOfCell[3] = {0, 2, 4};

}  // namespace

void ZBlockParticle::_under_Offsets() {
    // The product is widened to 64 bits because a radius of 32768 times a full-scale cosine would
    // overflow an int. Subtracting 128, a quarter turn, from the angle below turns the cosine into
    // a sine.
    offsetX = static_cast<int>(static_cast<int64_t>(radius) * Cos(angle) / 65536);
    offsetY = static_cast<int>(static_cast<int64_t>(radius) * Cos(angle - 128) / 65536);
}

void ZBlockParticle::InitImplosion(int x, int y) {
    const int w = g_System.ScreenWidth, h = g_System.ScreenHeight;
    centreX = x;
    centreY = y;
    // Distance to the farther side edge: with a width of 640, x = 100 gives 540 and x = 400 gives
    // 400.
    const int64_t dx = w / 2 >= x ? w - x : x;
    const int64_t dy = h / 2 >= y ? h - y : y;
    int e = 0;
    {
        // Truncated square root, exact in integers.
        const int64_t sq = dx * dx + dy * dy;
        // The floating-point root can be off by one after rounding; the two loops settle on the
        // largest r whose square does not exceed sq.
        int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(sq)));
        while (r > 0 && r * r > sq) --r;
        while ((r + 1) * (r + 1) <= sq) ++r;
        e = static_cast<int>(r);
    }
    const uint32_t n = static_cast<uint32_t>(g_System.Random());
    const int spread = e / 20;
    // Starts just beyond the farthest corner, with up to about 5% of random extra: e = 672 gives
    // 673 to 705. The test avoids a modulo by zero when e is below 20.
    const int r = e + 1 + (spread > 0 ? static_cast<int>(n % static_cast<uint32_t>(spread)) : 0);
    radius = limit = r;
    angle = static_cast<int>(static_cast<uint32_t>(g_System.Random()) & 511);
    radialSpeed = -4;
    angularSpeed = 4;
    alive = true;
    _under_Offsets();
}

void ZBlockParticle::Step() {
    // The inward pull weakens near the centre: 700 goes to 682, but 40 goes to 36.
    if (radialSpeed <= 0) radius = radius + radialSpeed - radius / 50;
    else radius += radialSpeed;
    // A radius of exactly 0 is still alive; the next step takes it below 0 and ends it. A dead
    // particle stepped again stays dead.
    if (radius < 0 || radius > limit) {
        radius = 0;
        alive = false;
    }
    angle = (angle + angularSpeed) % 512;
    // The remainder of a negative angle is negative in C++, so it is brought back into 0 to 511.
    if (angle < 0) angle += 512;
    _under_Offsets();
}

// Particle i uses handle firstHandle + i, so that range must not be shared with other cells of the
// layer. A negative count becomes an empty list.
void ZBlockParticles::Setup(ZLayer* layer, int animation, int firstHandle, int count, int alpha) {
    m_Layer = layer;
    m_Animation = animation;
    m_FirstHandle = firstHandle;
    m_Count = count < 0 ? 0 : count;
    m_Alpha = alpha;
    m_Particles.assign(m_Count, ZBlockParticle{});
}

void ZBlockParticles::Start(int x, int y) {
    for (size_t i = 0; i < m_Particles.size(); ++i) {
        ZBlockParticle& p = m_Particles[i];
        p.InitImplosion(x, y);
        if (!m_Layer) continue;
        const int h = m_FirstHandle + static_cast<int>(i);
        m_Layer->SetAnime(h, m_Animation);
        m_Layer->SetAnimePos(h, p.centreX + p.offsetX, p.centreY + p.offsetY);
        m_Layer->SetCellAlpha(h, m_Alpha);
        m_Layer->ResumeAnime(h);
    }
    m_Busy = !m_Particles.empty();
}

// Busy is worked out afresh on each call and stays true while at least one particle is alive.
void ZBlockParticles::Update() {
    m_Busy = false;
    for (size_t i = 0; i < m_Particles.size(); ++i) {
        ZBlockParticle& p = m_Particles[i];
        p.Step();
        const int h = m_FirstHandle + static_cast<int>(i);
        if (p.alive) m_Busy = true;
        else if (m_Layer) m_Layer->SetAnime(h, -1);
        if (m_Layer) m_Layer->SetAnimePos(h, p.centreX + p.offsetX, p.centreY + p.offsetY);
    }
}

// Slot i drives cell i + 2. The alpha must start at a multiple of 15 to land on 0, where the cell
// is stopped: 255 takes 17 calls to count down and the 18th stops it. The slot then rests at -1,
// so the stop is sent once.
void ZBlockSDKGameObject::UpdateFades() {
    for (int i = 0; i < kFadeSlots; ++i) {
        ZBlockFadeSlot& s = m_FadeSlots[i];
        if (s.alpha > 0) {
            if (m_BlockLayer) m_BlockLayer->SetCellAlpha(i + 2, s.alpha);
            s.alpha -= 15;
        } else if (s.alpha == 0) {
            if (m_BlockLayer) m_BlockLayer->PlayAnime(i + 2, -1);
            s.alpha = -1;
        }
    }
}

// Flags are compared before the arrays are filled, so a cell's animation restarts just when its
// kind changes.
void ZBlockSDKGameObject::ResetTrail(int x, int y, bool through) {
    for (int cell = 0; cell < 3; ++cell)
        if (m_TrailThrough[kTrailOfCell[cell]] != through && m_BallLayer)
            m_BallLayer->PlayAnime(cell, through ? 1 : 0);
    m_TrailX.fill(x);
    m_TrailY.fill(y);
    m_TrailThrough.fill(through);
    if (m_BallLayer)
        for (int cell = 0; cell < 3; ++cell) m_BallLayer->SetAnimePos(cell, x, y);
}

void ZBlockSDKGameObject::PushTrail(int x, int y, bool through) {
    // Kept from before the shift, to tell which cells change their kind of image.
    const auto before = m_TrailThrough;
    // Entry 0 is the oldest. Going upwards copies each entry before it is overwritten.
    for (int i = 0; i + 1 < kTrail; ++i) {
        m_TrailX[i] = m_TrailX[i + 1];
        m_TrailY[i] = m_TrailY[i + 1];
        m_TrailThrough[i] = m_TrailThrough[i + 1];
    }
    m_TrailX[kTrail - 1] = x;
    m_TrailY[kTrail - 1] = y;
    m_TrailThrough[kTrail - 1] = through;
    if (!m_BallLayer) return;
    for (int cell = 0; cell < 3; ++cell) {
        const int e = kTrailOfCell[cell];
        // An unchanged cell keeps its running animation. A new flag reaches cell 2 first, cell 1
        // two pushes later and cell 0 after two more.
        if (m_TrailThrough[e] != before[e]) m_BallLayer->PlayAnime(cell, m_TrailThrough[e] ? 1 : 0);
    }
    for (int cell = 0; cell < 3; ++cell) {
        const int e = kTrailOfCell[cell];
        m_BallLayer->SetAnimePos(cell, m_TrailX[e], m_TrailY[e]);
    }
}
