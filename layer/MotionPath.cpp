/*
 * Turns a time in milliseconds into a rectangle of the path's picture and draws that rectangle
 * over the screen. Segments and their running end times are kept in two vectors matched by index.
 * The path picks the segment by its end time and hands it the time left over, and the segment
 * works out the rectangle. Loading reads the times first, since their count decides how many
 * segments are read back.
 */
#include "layer/MotionPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Log.h"
#include "core/Serialize.h"
#include "platform/Blit.h"
#include "platform/Encoding.h"

namespace {

// Saturates instead of wrapping: 2147483647 + 1 stays 2147483647.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A double truncated toward zero, within int32 (script rectangles and speeds
// can send an accelerated move anywhere).
int64_t Trunc(double v) {
    // Tested first because std::clamp lets a NaN through, and converting a NaN to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    // The limits lie beyond int32, so adding a start edge is still exact in 64 bits and Clamp32
    // makes the final cut.
    return static_cast<int64_t>(std::clamp(v, -4e9, 4e9));
}

// Gives a reference, so the loops over k can write an edge as well as read it.
int& Edge(VRect& r, int k) { return k == 0 ? r.left : k == 1 ? r.top : k == 2 ? r.right : r.bottom; }

RECT ToRect(const VRect& r) { return {r.left, r.top, r.right, r.bottom}; }
VRect ToVRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Picture rectangles within the blitter's int arithmetic; a rectangle this
// large shows nothing of the picture anyway.
constexpr int kFar = 1 << 28;
// Edges are clamped one by one, so widths stay within 2^29. A rectangle wholly beyond the limit
// collapses to an empty one.
VRect Near(const VRect& r) {
    return {std::clamp(r.left, -kFar, kFar), std::clamp(r.top, -kFar, kFar), std::clamp(r.right, -kFar, kFar),
            std::clamp(r.bottom, -kFar, kFar)};
}

}  // namespace

void StretchOverWhole(CSurface32& dst, const CSurface32& src, const VRect& from) {
    // The options hold only the address of this copy, so it has to live until BltCopy returns.
    const VRect near = Near(from);
    BltOptions opt;
    opt.source = &near;
    opt.width = dst.Width();
    opt.height = dst.Height();
    BltCopy(dst, 0, 0, src, opt);
}

// ---------------------------------------------------------------- segment

bool ZPathSegment::RectAt(int t, VRect& out) {
    // Comes before the end test, so an unknown mode leaves the rectangle alone even past the end.
    if (Mode != kJump && Mode != kLinear && Mode != kAccelerated) return false;
    // Every mode ends exactly on its end rectangle (a time of 0 or less has
    // nothing between).
    if (t >= EndTime || EndTime <= 0) {
        // Leaving here also means EndTime is above zero in the divisions below.
        out = EndPos;
        return true;
    }
    t = std::max(t, 0);
    // A jump holds its start until the time is up: with EndTime 500, t 499 gives the start and 500
    // the end.
    if (Mode == kJump) {
        out = StartPos;
        return true;
    }
    if (Mode == kLinear) {
        for (int k = 0; k < 4; ++k) {
            const int64_t s = Edge(StartPos, k), e = Edge(EndPos, k);
            // Worked in 64 bits, as the product can pass int32. The division truncates toward the
            // start: from 100 to 0 over 1000 ms, t 333 gives 100 - 33 = 67.
            Edge(out, k) = static_cast<int>(s + (e - s) * t / EndTime);
        }
        return true;
    }
    // Solved once and kept. Code that changes a segment after its first use must clear m_Valid, or
    // the old move goes on.
    if (!m_Valid) {
        double d[4];
        for (int k = 0; k < 4; ++k) d[k] = static_cast<double>(Edge(EndPos, k)) - Edge(StartPos, k);
        const double c = std::sqrt(d[0] * d[0] + d[1] * d[1]);  // top-left corner's way
        const double e = std::sqrt(d[2] * d[2] + d[3] * d[3]);  // bottom-right corner's way
        const double s = StartSpeed;
        // A corner that does not move has a way of 0; these flags keep it from being divided by.
        const bool topLeft = d[0] != 0 || d[1] != 0;
        const bool bottomRight = d[2] != 0 || d[3] != 0;
        for (double& v : m_Velocity) v = 0;
        // StartSpeed is measured along the top-left corner's way. For a way of (300, 400) and
        // speed 100, c is 500 and the velocity (60, 80); a right edge moving 600 starts at 120.
        if (topLeft) {
            // Both corners arrive together: the other starts in proportion.
            for (int k = 0; k < (bottomRight ? 4 : 2); ++k) m_Velocity[k] = d[k] * s / c;
        } else if (bottomRight) {
            m_Velocity[2] = d[2] * s / e;
            m_Velocity[3] = d[3] * s / e;
        }
        const double seconds = EndTime * 0.001;
        // Solves d = T * (T * a + v) for a, the form used below, so a is half the usual
        // acceleration. With d 300, v 60 and T 2 s, a is (150 - 60) / 2 = 45; after 1 s the edge
        // has moved 105.
        for (int k = 0; k < 4; ++k) m_Accel[k] = (d[k] / seconds - m_Velocity[k]) / seconds;
        m_Valid = true;
    }
    const double u = t * 0.001;
    for (int k = 0; k < 4; ++k)
        Edge(out, k) = Clamp32(Edge(StartPos, k) + Trunc(u * (u * m_Accel[k] + m_Velocity[k])));
    return true;
}

// ---------------------------------------------------------------- path

void ZMotionPath::_under_LoadPicture() {
    // Keeps name and picture in step: a failed load empties the name too, so IsActive turns false.
    if (m_InterCG.empty()) {
        m_Picture.Release();
        return;
    }
    if (m_Picture.Load(m_InterCG) != 0) {
        m_InterCG.clear();
        m_Picture.Release();
    }
}

void ZMotionPath::SetPicture(const std::string& name) {
    m_InterCG = name;
    _under_LoadPicture();
}

void ZMotionPath::AddSegment(int mode, int time, const VRect& startRect, const VRect& endRect, int startSpeed) {
    if (static_cast<int>(m_Segments.size()) >= kMaxSegments) {
        LogError(JP("移動経路の区間が多すぎます.(%d)").c_str(), kMaxSegments);
        return;
    }
    ZPathSegment& seg = m_Segments.emplace_back();
    seg.Mode = mode;
    seg.EndTime = time;
    seg.StartPos = startRect;
    seg.EndPos = endRect;
    seg.StartSpeed = startSpeed;
    // Times 500 and 300 give the sums 500 and 800. A segment of time 0 repeats the sum before it,
    // so RectAt passes over it.
    m_OffsetTime.push_back(Clamp32(int64_t{time} + (m_OffsetTime.empty() ? 0 : m_OffsetTime.back())));
}

bool ZMotionPath::RectAt(int t, VRect& out, bool* hasRect) {
    if (hasRect) *hasRect = true;
    const size_t n = std::min(m_Segments.size(), m_OffsetTime.size());
    for (size_t i = 0; i < n; ++i) {
        // A time equal to a sum belongs to the next segment. With sums 500 and 800, t 650 falls in
        // the second segment at local time 150.
        if (m_OffsetTime[i] <= t) continue;
        const int64_t local = int64_t{t} - (i == 0 ? 0 : m_OffsetTime[i - 1]);
        const bool got = m_Segments[i].RectAt(Clamp32(local), out);
        if (hasRect) *hasRect = got;
        // True even when the segment gave no rectangle: the path is still running, and hasRect
        // carries the difference.
        return true;
    }
    if (m_Segments.empty()) {
        out = {};
        if (hasRect) *hasRect = false;
    } else {
        out = m_Segments.back().EndPos;
    }
    return false;
}

bool ZMotionPath::DrawFrame(int t, CSurface32& screen) {
    VRect rect;
    bool hasRect = false;
    if (!RectAt(t, rect, &hasRect)) return false;
    if (!hasRect) return true;
    StretchOverWhole(screen, m_Picture, rect);
    return true;
}

void ZMotionPath::Clear() {
    m_Segments.clear();
    m_OffsetTime.clear();
    m_InterCG.clear();
    m_Picture.Release();
}

void ZMotionPath::Save(ZSerialize& s) {
    s.SetMode(true);
    if (s.Start("PAN", 0)) {
        s.Set(m_InterCG, "m_InterCG");
        s.Set(&m_OffsetTime, "m_OffsetTime");
        s.End();
    }
    // The solved velocities are not saved; a loaded segment works them out again on first use.
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        ZPathSegment& seg = m_Segments[i];
        if (!s.Start("PIF", static_cast<int>(i))) continue;
        RECT start = ToRect(seg.StartPos), end = ToRect(seg.EndPos);
        s.Set(seg.Mode, "Mode");
        s.Set(seg.EndTime, "EndTime");
        s.Set(start, "StartPos");
        s.Set(end, "EndPos");
        s.Set(seg.StartSpeed, "StartSpeed");
        s.End();
    }
}

void ZMotionPath::Load(ZSerialize& s) {
    s.SetMode(false);
    // Without the block (a failed slot load) the path stays as it was.
    if (!s.Start("PAN", 0)) return;
    s.Set(m_InterCG, "m_InterCG");
    s.Set(&m_OffsetTime, "m_OffsetTime");
    s.End();
    if (m_OffsetTime.size() > static_cast<size_t>(kMaxSegments)) {
        LogWarning(JP("移動経路の区間が多すぎます.(%zu)").c_str(), m_OffsetTime.size());
        m_OffsetTime.resize(kMaxSegments);
    }
    // Needs the name just read, and clears it again if the picture does not load.
    _under_LoadPicture();
    // Starts from fresh segments, so one without its PIF block keeps mode -1: it takes up its time
    // but shows no rectangle.
    m_Segments.assign(m_OffsetTime.size(), ZPathSegment{});
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        ZPathSegment& seg = m_Segments[i];
        if (!s.Start("PIF", static_cast<int>(i))) continue;
        RECT start, end;
        s.Set(seg.Mode, "Mode");
        s.Set(seg.EndTime, "EndTime");
        s.Set(start, "StartPos");
        s.Set(end, "EndPos");
        s.Set(seg.StartSpeed, "StartSpeed");
        s.End();
        seg.StartPos = ToVRect(start);
        seg.EndPos = ToVRect(end);
    }
}
