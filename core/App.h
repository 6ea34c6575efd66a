// The engine's application on the kit application window, and the main frame
// that owns the screen and runs the game from start-up to shutdown.
#pragma once
#include "platform/App.h"
#include "platform/Screen.h"

class ZMainFrame;

class ZApp : public CAppWindowBase {
public:
    ~ZApp() override;
    ZMainFrame* GetMainFrame() const { return m_MainFrame; }

protected:
    int MainThread() override;
    int GetWindowOptions(CWindowOptions& options) override;
    int AfterCreate() override { return 0; }
    int QueryClose() override;

private:
    ZMainFrame* m_MainFrame = nullptr;
};

class ZMainFrame : public CAppFrame {
public:
    ZMainFrame();
    ~ZMainFrame() override;
    int Run() override;
    // Window messages of the main window.
    void OnMenuCommand(const CAppMessage& message);

    CAppWindowBase* m_App = nullptr;
    CDIBDraw m_Screen;

private:
    struct MessageHook : CAppHookBase {
        ZMainFrame* frame = nullptr;
        void OnMessage(const CAppMessage& message) override { frame->OnMenuCommand(message); }
    };
    MessageHook m_Hook;
};
