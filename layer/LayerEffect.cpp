#include "layer/LayerEffect.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "layer/MotionPath.h"
#include "platform/Blit.h"
#include "platform/CosTable.h"
#include "platform/Encoding.h"

namespace {

// Shared by every record of its kind, across compositions.
struct SharedEffectState {
    bool alternate = false;
    int64_t flickerTimer = 0;
    bool flickerHidden = false;
};
SharedEffectState g_Shared;

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Offsets and rectangle edges from script options, kept where the blitter's
// int arithmetic cannot overflow; anything this far out is off the screen.
constexpr int64_t kFar = int64_t{1} << 28;
int Far(int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); }

int64_t Opt(const std::vector<int32_t>& opt, size_t i, int64_t fallback) {
    return i < opt.size() ? opt[i] : fallback;
}

// Red, green and blue options from position first on (low byte of each).
// The screen's pixels are opaque, so is the fill.
bool OptColor(const std::vector<int32_t>& opt, size_t first, uint32_t& colour) {
    if (opt.size() < first + 3) return false;
    colour = 0xFF000000u | (static_cast<uint32_t>(opt[first] & 0xFF) << 16) |
             (static_cast<uint32_t>(opt[first + 1] & 0xFF) << 8) | static_cast<uint32_t>(opt[first + 2] & 0xFF);
    return true;
}

void CopyWhole(CSurface32& dst, const CSurface32& src) { BltCopy(dst, 0, 0, src); }

// The source moved by (dx, dy); with a colour the uncovered strips are filled.
void MoveBy(CSurface32& dst, const CSurface32& src, int64_t dx64, int64_t dy64, bool fill, uint32_t colour) {
    const int w = dst.Width(), h = dst.Height();
    const int dx = static_cast<int>(std::clamp<int64_t>(dx64, -w, w));
    const int dy = static_cast<int>(std::clamp<int64_t>(dy64, -h, h));
    BltCopy(dst, dx, dy, src);
    if (!fill) return;
    if (dx > 0) dst.Fill(colour, {0, 0, dx, h});
    if (dx < 0) dst.Fill(colour, {w + dx, 0, w, h});
    if (dy > 0) dst.Fill(colour, {0, 0, w, dy});
    if (dy < 0) dst.Fill(colour, {0, h + dy, w, h});
}

uint32_t NextRandom() { return static_cast<uint32_t>(g_System.Random()); }

// random mod (2r + 1), then centred by the strength. A negative range counts
// as its size.
int64_t ShakeOffset(uint32_t random, int64_t range, int a) {
    range = std::llabs(range);
    const int64_t m = 2 * range + 1;
    return static_cast<int64_t>(random % static_cast<uint64_t>(m)) - ((range * a) >> 10);
}

}  // namespace

// ---------------------------------------------------------------- record

void ZLayerRecord::ResetSharedState() { g_Shared = {}; }

void ZLayerRecord::Reset() {
    m_ApplyStage = kNew;
    m_ApplyRate = 0;
    m_PhaseRate = 0;
    m_ApplyTimer = 0;
    m_PhaseTimer = 0;
    m_EndFlag = false;
}

void ZLayerRecord::Update(int d) {
    if (m_ApplyStage == kFinished) return;
    if (m_ApplyStage == kNew || m_ApplyStage == kFadingIn) {
        if (m_ToSpeed > 0) m_ApplyTimer = Clamp32(int64_t{m_ApplyTimer} + d);
        if (m_ToSpeed > 0 && m_ApplyTimer < m_ToSpeed) {
            m_ApplyStage = kFadingIn;
            m_ApplyRate = Clamp32(int64_t{m_ApplyTimer} * kFullRate / m_ToSpeed);
        } else {
            m_ApplyRate = kFullRate;
            m_ApplyTimer = m_FroSpeed;
            m_ApplyStage = kFull;
        }
    } else if ((m_ApplyStage == kFull || m_ApplyStage == kFadingOut) && m_EndFlag) {
        // An end asked for during the fade-in waits for it to complete.
        if (m_FroSpeed <= 0) {
            m_ApplyTimer = 0, m_ApplyRate = 0, m_ApplyStage = kFinished;
        } else {
            m_ApplyTimer = Clamp32(int64_t{m_ApplyTimer} - d);
            if (m_ApplyTimer < 0) {
                m_ApplyTimer = 0, m_ApplyRate = 0, m_ApplyStage = kFinished;
            } else {
                m_ApplyStage = kFadingOut;
                m_ApplyRate = Clamp32(int64_t{m_ApplyTimer} * kFullRate / m_FroSpeed);
            }
        }
    }
    if (m_PhaseSpeed > 0) {
        int64_t timer = int64_t{m_PhaseTimer} + d;
        if (timer >= m_PhaseSpeed) timer %= m_PhaseSpeed;
        m_PhaseTimer = static_cast<int32_t>(timer);
        m_PhaseRate = Clamp32(timer * kFullRate / m_PhaseSpeed);
    }
}

bool ZLayerRecord::_under_Zoom(CSurface32& dst, const CSurface32& src, int a) const {
    const int64_t w = dst.Width(), h = dst.Height();
    int64_t left = 0, top = 0, right = w, bottom = h;
    if (m_Opt.size() >= 4) left = m_Opt[0], top = m_Opt[1], right = m_Opt[2], bottom = m_Opt[3];
    const VRect from{Far((a * left) >> 10), Far((a * top) >> 10), Far(w - (((w - right) * a) >> 10)),
                     Far(h - (((h - bottom) * a) >> 10))};
    if (from.left == from.right || from.top == from.bottom) return false;
    StretchOverWhole(dst, src, from);
    return true;
}

bool ZLayerRecord::_under_Wave(CSurface32& dst, const CSurface32& src, int a, int b) const {
    int64_t period = Opt(m_Opt, 0, 64);
    if (period <= 0) period = 64;
    const int64_t amp = (Opt(m_Opt, 1, 32) * a) >> 10;
    const int64_t shift = (period * b) >> 10;
    uint32_t colour = 0;
    const bool fill = OptColor(m_Opt, 2, colour);
    const int w = dst.Width();
    for (int y = 0; y < dst.Height() && y < src.Height(); ++y) {
        const int index = static_cast<int>((((shift + y) * 512) / period) & 511);
        const int x = static_cast<int>(std::clamp<int64_t>((vld::CosTable(index) * amp) >> 16, -w, w));
        const VRect row{0, y, src.Width(), y + 1};
        BltOptions opt;
        opt.source = &row;
        BltCopy(dst, x, y, src, opt);
        if (fill && x > 0) dst.Fill(colour, {0, y, x, y + 1});
        if (fill && x < 0) dst.Fill(colour, {w + x, y, w, y + 1});
    }
    return true;
}

bool ZLayerRecord::_under_RuleWipe(CSurface32& dst, const CSurface32& src, int a) {
    if (m_Opt.empty() || !m_Rules) return false;
    const int64_t k = int64_t{m_Opt[0]} - ZScreenTransition::kFirstRuleMode;
    if (k < 0 || k >= ZScreenTransition::kRuleSlots) return false;
    const ZTransRule& slot = (*m_Rules)[static_cast<size_t>(k)];
    // Only the plane of the last rule transition is kept.
    if (!slot.m_Plane || !slot.m_Plane->IsCreated()) return false;
    uint32_t colour = 0xFF000000u;
    if (m_Opt.size() >= 4) OptColor(m_Opt, 1, colour);
    if (a >= kFullRate) {
        dst.Fill(colour);
        return true;
    }
    if (m_RuleWork.Width() != dst.Width() || m_RuleWork.Height() != dst.Height()) {
        if (!m_RuleWork.Create(dst.Width(), dst.Height())) return false;
        m_RuleWork.Fill(colour);
    }
    const int64_t width = slot.m_Width;
    const int64_t edge = (a * (width + 256)) >> 10;
    // Alpha 255 where the rule is darker than the spreading edge, 0 beyond it.
    RuleAlpha(m_RuleWork, *slot.m_Plane, Clamp32(edge - width), Clamp32(edge), 255, 0);
    CopyWhole(dst, src);
    BltAlpha(dst, 0, 0, m_RuleWork);
    return true;
}

bool ZLayerRecord::_under_Flicker(CSurface32& dst, const CSurface32& src, int a) const {
    const int64_t probability = Opt(m_Opt, 0, 50);
    int64_t period = Opt(m_Opt, 1, 100);
    if (period <= 0) period = 1;
    uint32_t colour = 0xFF000000u;
    OptColor(m_Opt, 2, colour);
    const int64_t old = g_Shared.flickerTimer;
    g_Shared.flickerTimer += g_System.FrameRate.FrameDelta;
    if (old / period != g_Shared.flickerTimer / period) g_Shared.flickerHidden = NextRandom() % 100 < probability;
    // Steady at full strength.
    if (a >= kFullRate) g_Shared.flickerHidden = false;
    if (g_Shared.flickerHidden) dst.Fill(colour);
    else CopyWhole(dst, src);
    return true;
}

void ZLayerRecord::Draw(CSurface32& destination, const CSurface32& source) {
    // A restored record may hold any numbers.
    const int a = std::clamp<int>(m_ApplyRate, 0, kFullRate);
    const int b = std::clamp<int>(m_PhaseRate, 0, kFullRate - 1);
    bool drawn = false;
    if (a > 0) {
        uint32_t colour = 0;
        switch (m_Mode) {
        case kEffectZoom: drawn = _under_Zoom(destination, source, a); break;
        case kEffectWave: drawn = _under_Wave(destination, source, a, b); break;
        case kEffectShake: {
            const uint32_t rx = NextRandom(), ry = NextRandom();
            const bool fill = OptColor(m_Opt, 2, colour);
            MoveBy(destination, source, ShakeOffset(rx, Opt(m_Opt, 0, 10), a), ShakeOffset(ry, Opt(m_Opt, 1, 10), a),
                   fill, colour);
            drawn = true;
            break;
        }
        case kEffectSwing: {
            // The sine of the phase: one full swing per period.
            const int64_t c = vld::CosTable((b >> 1) - 128);
            const bool fill = OptColor(m_Opt, 2, colour);
            MoveBy(destination, source, (((Opt(m_Opt, 0, 10) * a) >> 10) * c) >> 16,
                   (((Opt(m_Opt, 1, 10) * a) >> 10) * c) >> 16, fill, colour);
            drawn = true;
            break;
        }
        case kEffectAlternate: {
            g_Shared.alternate = !g_Shared.alternate;
            int64_t ax = Opt(m_Opt, 0, 10), ay = Opt(m_Opt, 1, 10);
            if (!g_Shared.alternate) ax = -ax, ay = -ay;
            const bool fill = OptColor(m_Opt, 2, colour);
            MoveBy(destination, source, (ax * a) >> 10, (ay * a) >> 10, fill, colour);
            drawn = true;
            break;
        }
        case kEffectRuleWipe: drawn = _under_RuleWipe(destination, source, a); break;
        case kEffectFlicker: drawn = _under_Flicker(destination, source, a); break;
        default: break;
        }
    }
    // No strength, or nothing to draw with (an undefined kind, a rule wipe
    // without its rule): the picture shows as it is rather than a stale plane.
    if (!drawn) CopyWhole(destination, source);
}

void ZLayerRecord::Serialize(ZSerialize& s, int index) {
    if (!s.Start("FIF", index)) return;
    s.Set(m_Mode, "m_Mode");
    s.Set(m_ToSpeed, "m_ToSpeed");
    s.Set(m_FroSpeed, "m_FroSpeed");
    s.Set(m_PhaseSpeed, "m_PhaseSpeed");
    s.Set(&m_Opt, "m_Opt");
    s.Set(m_ApplyStage, "m_ApplyStage");
    s.Set(m_ApplyRate, "m_ApplyRate");
    s.Set(m_PhaseRate, "m_PhaseRate");
    s.Set(m_EndFlag, "m_EndFlag");
    s.Set(m_ApplyTimer, "m_ApplyTimer");
    s.Set(m_PhaseTimer, "m_PhaseTimer");
    s.End();
    if (!s.IsSaveMode()) m_ApplyStage = std::clamp<int32_t>(m_ApplyStage, kNew, kFinished);
}

// ---------------------------------------------------------------- list

void ZLayerRecordList::SetRuleSlots(const ZRuleSlots* rules) {
    m_Rules = rules;
    _under_GiveRuleSlots();
}

void ZLayerRecordList::_under_GiveRuleSlots() {
    for (ZLayerRecord& r : m_Info) r.m_Rules = m_Rules;
    for (ZLayerRecord& r : m_InfoReady) r.m_Rules = m_Rules;
}

void ZLayerRecordList::Add(int layer, int mode, int toSpeed, int froSpeed, int phaseSpeed,
                           const std::vector<int>& options) {
    if (layer < 0 || layer >= 1000) {
        LogError(JP("レイヤー効果のレイヤー番号が範囲外です.(%d)").c_str(), layer);
        return;
    }
    if (static_cast<int>(m_InfoReady.size()) >= kMaxRecords) {
        LogError(JP("レイヤー効果が多すぎます.(%d)").c_str(), kMaxRecords);
        return;
    }
    m_LayerReady.push_back(layer);
    ZLayerRecord& r = m_InfoReady.emplace_back();
    r.m_Mode = mode;
    r.m_ToSpeed = toSpeed;
    r.m_FroSpeed = froSpeed;
    r.m_PhaseSpeed = phaseSpeed;
    r.m_Opt.assign(options.begin(), options.end());
    r.m_Rules = m_Rules;
}

void ZLayerRecordList::_under_BuildDrawOrder() {
    // Lowest layer first; records of one layer in the order they were added.
    m_DrawOrder.clear();
    const int n = std::min<int>(m_InfoSize, static_cast<int>(m_Layer.size()));
    for (int p = 0; p < n; ++p)
        if (m_Layer[static_cast<size_t>(p)] >= 0 && m_Layer[static_cast<size_t>(p)] < 1000) m_DrawOrder.push_back(p);
    std::stable_sort(m_DrawOrder.begin(), m_DrawOrder.end(), [this](int32_t x, int32_t y) {
        return m_Layer[static_cast<size_t>(x)] < m_Layer[static_cast<size_t>(y)];
    });
}

void ZLayerRecordList::Start() {
    m_Layer = std::move(m_LayerReady);
    m_LayerReady.clear();
    m_Info = std::move(m_InfoReady);
    m_InfoReady.clear();
    m_InfoSize = static_cast<int32_t>(m_Info.size());
    _under_BuildDrawOrder();
    for (ZLayerRecord& r : m_Info) r.Reset();
}

void ZLayerRecordList::End() {
    for (int i = 0; i < m_InfoSize && i < static_cast<int>(m_Info.size()); ++i)
        m_Info[static_cast<size_t>(i)].m_EndFlag = true;
}

bool ZLayerRecordList::UpdateAll() {
    if (m_InfoSize < 1) return false;
    const int d = g_System.FrameRate.FrameDelta;
    bool active = false;
    for (ZLayerRecord& r : m_Info) {
        r.Update(d);
        if (r.m_ApplyStage < ZLayerRecord::kFinished) active = true;
    }
    if (active) return true;
    // The layer numbers and the draw order stay (and are saved) until the next start.
    m_Info.clear();
    m_InfoSize = 0;
    return false;
}

int ZLayerRecordList::Count() const { return std::min<int>(m_InfoSize, static_cast<int>(m_DrawOrder.size())); }

int ZLayerRecordList::LayerAt(int i) const {
    if (i < 0 || i >= Count()) return -1;
    return m_Layer[static_cast<size_t>(m_DrawOrder[static_cast<size_t>(i)])];
}

void ZLayerRecordList::Apply(int i, CSurface32& destination, const CSurface32& source) {
    if (i < 0 || i >= Count()) return;
    m_Info[static_cast<size_t>(m_DrawOrder[static_cast<size_t>(i)])].Draw(destination, source);
}

void ZLayerRecordList::ComposeGroups(CSurface32*& screenPlane, CSurface32& work, int layerCount, uint32_t background,
                                     const std::function<void(int, int)>& drawRange) {
    CSurface32* const screen = screenPlane;
    if (!screen || !screen->IsCreated()) {
        drawRange(0, layerCount - 1);
        return;
    }
    if (work.Width() != screen->Width() || work.Height() != screen->Height())
        work.Create(screen->Width(), screen->Height());
    const int n = Count();
    int last = -1;
    for (int i = 0; i < n; ++i) {
        // A record above the highest layer acts on the highest one.
        const int layer = std::min(LayerAt(i), layerCount - 1);
        // The parity makes the last record write into the screen.
        const bool toWork = (i + n) % 2 == 1;
        CSurface32& target = toWork ? work : *screen;
        CSurface32& other = toWork ? *screen : work;
        if (i == 0 && toWork) work.Fill(background);
        screenPlane = &target;
        drawRange(last + 1, layer);
        last = std::max(last, layer);
        Apply(i, other, target);
    }
    screenPlane = screen;
    drawRange(last + 1, layerCount - 1);
}

bool ZLayerRecordList::_under_SerializeHead(ZSerialize& s, int32_t& infoSize, uint32_t& readyCount) {
    if (!s.Start("FLT", 0)) return false;
    s.Set(infoSize, "m_InfoSize");
    s.Set(readyCount, "m_InfoReady_size");
    s.Set(&m_Layer, "m_Layer");
    s.Set(&m_LayerReady, "m_LayerReady");
    s.Set(&m_DrawOrder, "m_DrawOrder");
    s.End();
    return true;
}

void ZLayerRecordList::Save(ZSerialize& s) {
    s.SetMode(true);
    uint32_t readyCount = static_cast<uint32_t>(m_InfoReady.size());
    _under_SerializeHead(s, m_InfoSize, readyCount);
    for (int i = 0; i < m_InfoSize && i < static_cast<int>(m_Info.size()); ++i)
        m_Info[static_cast<size_t>(i)].Serialize(s, i);
    // Ready records are numbered on after the current ones: two blocks of one
    // tag and id would make the whole save fail. Lists of only one kind
    // number from 0 either way.
    for (size_t i = 0; i < m_InfoReady.size(); ++i) m_InfoReady[i].Serialize(s, m_InfoSize + static_cast<int>(i));
}

void ZLayerRecordList::Load(ZSerialize& s) {
    s.SetMode(false);
    int32_t infoSize = m_InfoSize;
    uint32_t readyCount = static_cast<uint32_t>(m_InfoReady.size());
    // Without the block (a failed slot load) everything stays as it was.
    if (!_under_SerializeHead(s, infoSize, readyCount)) return;
    if (infoSize < 0 || infoSize > kMaxRecords || readyCount > static_cast<uint32_t>(kMaxRecords)) {
        // No script makes such a list: the data is damaged, so no records.
        LogWarning(JP("レイヤー効果の数が不正です.(%d, %u)").c_str(), infoSize, readyCount);
        infoSize = 0;
        readyCount = 0;
    }
    m_InfoSize = infoSize;
    // Fresh records: a restored rule wipe makes its work plane (in its own
    // colour) on its first draw.
    m_Info.assign(static_cast<size_t>(infoSize), ZLayerRecord{});
    m_InfoReady.assign(readyCount, ZLayerRecord{});
    for (int i = 0; i < infoSize; ++i) m_Info[static_cast<size_t>(i)].Serialize(s, i);
    for (uint32_t i = 0; i < readyCount; ++i) m_InfoReady[i].Serialize(s, infoSize + static_cast<int>(i));
    _under_GiveRuleSlots();
    // The ready numbers pair with the ready records.
    m_LayerReady.resize(readyCount, -1);
    if (m_InfoSize > 0) {
        // The draw order follows from the layer numbers; a file's own one
        // could name positions that hold no record.
        const std::vector<int32_t> stored = m_DrawOrder;
        _under_BuildDrawOrder();
        if (stored != m_DrawOrder) LogWarning("%s", JP("レイヤー効果の描画順を作り直しました.").c_str());
    }
}
