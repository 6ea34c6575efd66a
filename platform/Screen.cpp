#include "platform/Screen.h"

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
    m_Mode.width = width;
    m_Mode.height = height;
    m_Mode.depth = depth;
    vld::Backend& b = vld::GetBackend();
    bool ok = b.SetDisplayMode(fullScreen, width, height);
    m_Mode.fullScreen = b.IsFullScreen();
    return ok && m_Mode.fullScreen == fullScreen;
}

bool CDIBDraw::TestDisplayMode(bool fullScreen, int width, int height, int depth) {
    if (depth != 0 && depth != 16 && depth != 24 && depth != 32) return false;
    return SetDisplay(fullScreen, width, height, depth);
}

void CDIBDraw::Present() {
    if (!m_Back.IsCreated()) return;
    vld::GetBackend().Present(m_Back.Pixels(), m_Back.Width(), m_Back.Height(), m_Back.Pitch());
}

bool CDIBDraw::UpdateMenuBarState() {
    bool shown = (m_MenuBarShown || vld::MainMenuBar().HoverShown()) && m_Mode.fullScreen;
    bool changed = shown != m_MenuBarSeen;
    m_MenuBarSeen = shown;
    return shown || changed;
}
