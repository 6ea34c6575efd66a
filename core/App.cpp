/*
 * Opens the application window and drives the game from start-up to shutdown. The window's options
 * come from g_System, which also holds the state the parts share. MainThread then creates the main
 * frame and stays in its Run until the game ends. Run starts the system, creates the game object
 * and repeats message handling, a frame step and drawing, while a hook passes window messages to
 * the same frame.
 */
#include "core/App.h"
#include "blockgame/BlockGame.h"

#include "core/System.h"
#include "platform/MenuBar.h"

ZApp::~ZApp() { delete m_MainFrame; }

int ZApp::GetWindowOptions(CWindowOptions& options) {
    // Has to run first: the caption, size and position below are read from what it sets up.
    g_System.SystemEarlyInit();
    options.caption = g_System.SystemCaption;
    options.className = "VELANDRA";
    options.clientWidth = g_System.ScreenWidth;
    options.clientHeight = g_System.ScreenHeight;
    options.style = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox | kStyleMaximizeBox;
    options.left = g_System.Config.m_WindowLeft;
    options.top = g_System.Config.m_WindowTop;
    return 0;
}

int ZApp::MainThread() {
    m_MainFrame = new ZMainFrame;
    // Run uses m_App at once, so it is set before the call.
    m_MainFrame->m_App = this;
    m_MainFrame->Run();
    delete m_MainFrame;
    m_MainFrame = nullptr;
    return 0;
}

// Without a main frame there is nothing to ask about, and 0 is returned.
int ZApp::QueryClose() { return m_MainFrame ? g_System.ConfirmQuit() : 0; }

ZMainFrame::ZMainFrame() {
    // The hook calls through this pointer, so it is set before the hook is registered.
    m_Hook.frame = this;
    CAppManager::Hook(&m_Hook);
}

ZMainFrame::~ZMainFrame() { CAppManager::Unhook(&m_Hook); }

void ZMainFrame::OnMenuCommand(const CAppMessage& message) {
    switch (message.kind) {
    case CAppMessage::Moved:
        // Kept on every move: at shutdown the window may already be gone.
        if (m_App)
            g_System.NoteWindowPosition(m_App->GetWindow().LastWindowedX(),
                                        m_App->GetWindow().LastWindowedY());
        break;
    case CAppMessage::Maximized:
        g_System.RequestFullScreen();
        g_System.ApplyScreenMode();
        break;
    case CAppMessage::Command: RunMenuCommand(message.command - kMenuIdBase); break;
    }
}

int ZMainFrame::Run() {
    ZSystem& sys = g_System;
    // Where the window was placed counts as its first position: a window that
    // is never moved is written back where it is, not as "never saved".
    sys.NoteWindowPosition(m_App->GetWindow().LastWindowedX(), m_App->GetWindow().LastWindowedY());
    sys.Paths.m_Menu.Build();
    m_Screen.SetDisplay(false, sys.ScreenWidth, sys.ScreenHeight, 0);
    m_App->SetWaitWhileMinimized(true);
    sys.FrameRate.SetFramesPerSecond(50);
    sys.FrameRate.SetLoadCap(199);
    sys.SystemStartUp(&m_Screen);
    if (sys.Config.FullScreenWanted) sys.ApplyScreenMode();
    else sys.UpdateScreenModeMarks();
    vld::MainMenuBar().CheckItem(kMenuIdBase + 43, sys.Config.CDUseChosen);
    g_BlockGame = new ZBlockSDKGameObject;
    g_BlockGame->ResetToIdle();

    for (;;) {
        if (!m_App->PumpMessages()) break;
        if (sys.SystemCanDraw()) {
            if (!sys.SystemFrameStep()) break;
            if (sys.SystemMode > 0) g_BlockGame->OnFrame();
            sys.SystemDrawStep();
        } else if (!sys.SystemIdleStep()) {
            break;
        }
        // A change of screen mode asked for during the frame is carried out here, once its drawing
        // is over.
        if (sys.Config.FullScreenWanted != sys.Config.FullScreenActive) sys.ApplyScreenMode();
    }

    // The game object goes before the system is shut down.
    delete g_BlockGame;
    g_BlockGame = nullptr;
    sys.SystemShutdown();
    return 0;
}
