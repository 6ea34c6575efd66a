// The kit screen: one persistent 32-bit back surface of the screen size that
// the engine draws on, presented to the main window (scaled with its aspect
// kept in full screen), and the switch between window and full screen.
//
// Whoever draws on the back surface says where with MarkChanged; Present
// hands the window only those rectangles (none: the window keeps what it
// shows). A new surface or display mode counts as changed everywhere.
#pragma once
#include <vector>

#include "platform/Platform.h"
#include "platform/Surface32.h"

struct CDisplayMode {
    bool fullScreen = false;
    int width = 0;
    int height = 0;
    int depth = 0;  // bits per pixel; 0 the default
};

class CDIBDraw {
public:
    // Makes the back surface width x height (cleared to black) and sets the
    // display mode. False when the mode could not be set (the surface exists
    // all the same).
    bool SetDisplay(bool fullScreen, int width, int height, int depth);
    void GetDisplayMode(CDisplayMode& mode) const { mode = m_Mode; }
    bool IsFullScreen() const { return m_Mode.fullScreen; }

    // A mode change: between Begin and End, TestDisplayMode tries one mode and
    // keeps it when the display accepts it. Depth 0 is the current depth; any
    // of 16, 24 and 32 is shown as 32-bit pixels all the same.
    void BeginChangeDisplay() { m_Changing = true; }
    bool TestDisplayMode(bool fullScreen, int width, int height, int depth);
    void EndChangeDisplay() { m_Changing = false; }

    // The back surface of this frame.
    CSurface32* GetSurface() { return &m_Back; }
    // The back surface changed inside the rectangle (cut to the surface), or
    // everywhere.
    void MarkChanged(const VRect& rect);
    void MarkAllChanged() { m_AllChanged = true; }
    // Shows the back surface in the main window: what changed since the last
    // present, or nothing new. Called once a frame either way.
    void Present();

    // True while the full-screen menu bar is shown, or when that changed since
    // the last call. The menu bar reports its state with SetMenuBarShown.
    bool UpdateMenuBarState();
    void SetMenuBarShown(bool shown) { m_MenuBarShown = shown; }

private:
    CSurface32 m_Back;
    CDisplayMode m_Mode;
    bool m_Changing = false;
    bool m_MenuBarShown = false;
    bool m_MenuBarSeen = false;
    std::vector<VRect> m_Changed;
    bool m_AllChanged = true;
    std::vector<vld::Rect> m_Rects;
};
