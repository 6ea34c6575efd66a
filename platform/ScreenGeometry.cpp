/*
 * Integer geometry for placing the window and for converting points between the output and the
 * scaled picture. Both conversions take their rectangle from FitKeepingAspect, so they agree on
 * scale and black borders. Products are formed in 64 bits to keep them from overflowing before the
 * division.
 */
#include "platform/ScreenGeometry.h"

#include <algorithm>
#include <cstdint>

namespace vld {

namespace {
int ClampAxis(int pos, int size, int lo, int extent) {
    int hi = lo + extent - size;  // last position that keeps the window inside
    // std::clamp needs lo <= hi, which an oversized window would break.
    if (hi < lo) return lo;
    return std::clamp(pos, lo, hi);
}
}  // namespace

void PlaceWindow(int left, int top, int width, int height, const Rect& bounds, int& x, int& y) {
    if (left == kCentreWindow || top == kCentreWindow) {
        x = bounds.x + (bounds.w - width) / 2;
        y = bounds.y + (bounds.h - height) / 2;
        if (x < bounds.x) x = bounds.x;
        if (y < bounds.y) y = bounds.y;
        return;
    }
    x = ClampAxis(left, width, bounds.x, bounds.w);
    y = ClampAxis(top, height, bounds.y, bounds.h);
}

// A 640x480 picture in 1920x1080 output takes the full height, 1080, and width 1080 * 640 / 480 =
// 1440, leaving 240 on each side.
Rect FitKeepingAspect(int ow, int oh, int pw, int ph) {
    if (ow <= 0 || oh <= 0 || pw <= 0 || ph <= 0) return {0, 0, std::max(ow, 0), std::max(oh, 0)};
    Rect r;
    // Compare ow/oh with pw/ph without rounding.
    if (static_cast<int64_t>(ow) * ph >= static_cast<int64_t>(oh) * pw) {
        r.h = oh;
        r.w = static_cast<int>(static_cast<int64_t>(oh) * pw / ph);
    } else {
        r.w = ow;
        r.h = static_cast<int>(static_cast<int64_t>(ow) * ph / pw);
    }
    r.x = (ow - r.w) / 2;
    r.y = (oh - r.h) / 2;
    return r;
}

void OutputToPicture(int ox, int oy, int ow, int oh, int pw, int ph, int& px, int& py) {
    Rect r = FitKeepingAspect(ow, oh, pw, ph);
    // A very thin picture can round to a zero-sized side, which must not reach the divisions
    // below.
    if (r.w <= 0 || r.h <= 0 || pw <= 0 || ph <= 0) {
        px = py = 0;
        return;
    }
    int64_t fx = static_cast<int64_t>(ox - r.x) * pw;
    int64_t fy = static_cast<int64_t>(oy - r.y) * ph;
    // Floor division, so points left of or above the picture stay negative.
    px = static_cast<int>(fx >= 0 ? fx / r.w : -((-fx + r.w - 1) / r.w));
    py = static_cast<int>(fy >= 0 ? fy / r.h : -((-fy + r.h - 1) / r.h));
    // Points on the black borders land on the nearest edge pixel.
    px = std::clamp(px, 0, pw - 1);
    py = std::clamp(py, 0, ph - 1);
}

void PictureToOutput(int px, int py, int ow, int oh, int pw, int ph, int& ox, int& oy) {
    Rect r = FitKeepingAspect(ow, oh, pw, ph);
    if (pw <= 0 || ph <= 0) {
        ox = oy = 0;
        return;
    }
    // The centre is (2 * px + 1) / (2 * pw) of the width: pixel 0 of 640 over 1440 gives offset 1.
    ox = r.x + static_cast<int>((static_cast<int64_t>(px) * 2 + 1) * r.w / (2 * static_cast<int64_t>(pw)));
    oy = r.y + static_cast<int>((static_cast<int64_t>(py) * 2 + 1) * r.h / (2 * static_cast<int64_t>(ph)));
}

}  // namespace vld
