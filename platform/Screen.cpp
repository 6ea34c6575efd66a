/*
 * Keeps the picture the engine draws on and hands its changed parts to the backend. SetDisplay
 * sizes the surface and marks all of it changed; later drawing is reported through MarkChanged,
 * and Present turns the collected rectangles into an upload list and starts an empty collection
 * for the next frame.
 */
#include "platform/Screen.h"

#include <algorithm>

#include "platform/ErrorLog.h"
#include "platform/MenuBar.h"
#include "platform/Platform.h"

bool CDIBDraw::SetDisplay(bool fullScreen, int width, int height, int depth) {
    if (m_Back.Width() != width || m_Back.Height() != height) {
        if (!m_Back.Create(width, height)) {
            CErrorLog::Write("CDIBDraw::SetDisplay: bad screen size %dx%d", width, height);
            return false;
        }
        m_Back.Fill(0xFF000000u);
    }
    // A new mode shows the picture afresh.
    MarkAllChanged();
    m_Mode.width = width;
    m_Mode.height = height;
    m_Mode.depth = depth;
    vld::Backend& b = vld::GetBackend();
    bool ok = b.SetDisplayMode(fullScreen, width, height);
    // Read back rather than copied from the argument: after a refused switch the backend keeps its
    // old state, and the comparison below fails.
    m_Mode.fullScreen = b.IsFullScreen();
    return ok && m_Mode.fullScreen == fullScreen;
}

bool CDIBDraw::TestDisplayMode(bool fullScreen, int width, int height, int depth) {
    if (depth != 0 && depth != 16 && depth != 24 && depth != 32) return false;
    return SetDisplay(fullScreen, width, height, depth);
}

namespace {
// More rectangles than this are sent as their bounding box: past it the
// per-rectangle cost of the upload outweighs the pixels saved.
constexpr size_t kMaxChangedRects = 24;
}  // namespace

void CDIBDraw::MarkChanged(const VRect& rect) {
    if (m_AllChanged) return;
    const VRect r = rect.Intersect(m_Back.Rect());
    if (r.IsEmpty()) return;
    // Runs of dirty tiles come row by row: a run right below the last one
    // with the same columns extends it.
    if (!m_Changed.empty()) {
        VRect& last = m_Changed.back();
        // Columns 0 to 32 with rows 0 to 16, then rows 16 to 32, become one rectangle of rows 0 to
        // 32.
        if (last.left == r.left && last.right == r.right && last.bottom == r.top) {
            last.bottom = r.bottom;
            return;
        }
    }
    m_Changed.push_back(r);
}

void CDIBDraw::Present() {
    if (!m_Back.IsCreated()) return;
    std::vector<vld::Rect>& rects = m_Rects;
    rects.clear();
    // Tested first: rectangles still listed may have been cut to an earlier surface size and not
    // fit a new one.
    if (m_AllChanged) {
        rects.push_back({0, 0, m_Back.Width(), m_Back.Height()});
    } else if (m_Changed.size() > kMaxChangedRects) {
        VRect box = m_Changed.front();
        for (const VRect& r : m_Changed)
            box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
        rects.push_back({box.left, box.top, box.Width(), box.Height()});
    } else {
        for (const VRect& r : m_Changed) rects.push_back({r.left, r.top, r.Width(), r.Height()});
    }
    m_Changed.clear();
    m_AllChanged = false;
    // Called even with no rectangles, so the backend can still redraw for a changed window or menu
    // bar.
    vld::GetBackend().Present(m_Back.Pixels(), m_Back.Width(), m_Back.Height(), m_Back.Pitch(), rects.data(),
                              static_cast<int>(rects.size()));
}

bool CDIBDraw::UpdateMenuBarState() {
    bool shown = (m_MenuBarShown || vld::MainMenuBar().HoverShown()) && m_Mode.fullScreen;
    // The first call after the bar disappears therefore still returns true, once.
    bool changed = shown != m_MenuBarSeen;
    m_MenuBarSeen = shown;
    return shown || changed;
}
