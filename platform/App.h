// The kit's application layer: the start-up store of the process arguments,
// the main window, the application window object whose thread procedure runs
// the whole game on the calling thread, the message hooks and the frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// The process's start-up values: arguments, program path and the directory it
// was started in.
class CAppInitializer {
public:
    static void Init(int argc, char** argv);
    // The absolute program path (final link not resolved); "" before Init.
    static const std::string& GetProgramPath();
    static const std::string& GetArgv0();
    static const std::string& GetStartDirectory();
    static const std::vector<std::string>& GetArguments();  // argv[1..]
};

// Window style bits as the options record carries them.
constexpr uint32_t kStyleCaption = 0x00C00000u;
constexpr uint32_t kStyleSysMenu = 0x00080000u;
constexpr uint32_t kStyleMinimizeBox = 0x00020000u;
constexpr uint32_t kStyleMaximizeBox = 0x00010000u;

// The window options record; the defaults are the kit's.
struct CWindowOptions {
    std::string caption = "VLD System";  // CP932
    std::string className = "IXONAPPLICATION";
    int clientWidth = 640;
    int clientHeight = 480;
    uint32_t style = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;
    int left = 2147483647;  // 2147483647: centred on the usable desktop
    int top = 2147483647;
};

// The main window.
class CWindow {
public:
    // Places the window (centred or clamped into the usable desktop) and
    // creates it with the caption converted to UTF-8. False when the desktop
    // refuses it (logged to the kit error log).
    bool Create(const CWindowOptions& options);
    void Destroy();
    bool IsCreated() const { return m_Created; }
    void SetCaption(const std::string& cp932);
    const std::string& ClassName() const { return m_ClassName; }

    // The last position the window had while it was in a window and not
    // minimised; moves in full screen or while minimised do not count.
    void NoteMoved(int x, int y);
    int LastWindowedX() const { return m_LastX; }
    int LastWindowedY() const { return m_LastY; }

private:
    bool m_Created = false;
    std::string m_ClassName;
    int m_LastX = 0;
    int m_LastY = 0;
};

// A window message as the hooks see it.
struct CAppMessage {
    enum Kind { Moved, Maximized, Command } kind = Moved;
    int x = 0, y = 0;
    int command = 0;  // Command: the chosen menu item's identifier
};

class CAppHookBase {
public:
    virtual ~CAppHookBase() = default;
    virtual void OnMessage(const CAppMessage& message) = 0;
};

class CAppWindowBase;

class CAppManager {
public:
    static void Hook(CAppHookBase* hook);
    static void Unhook(CAppHookBase* hook);
    // The application window whose main window exists, or null.
    static CAppWindowBase* GetMainApp();
    static void Dispatch(const CAppMessage& message);
};

// The application frame: registers itself as the current thread's frame.
class CAppFrame {
public:
    CAppFrame();
    virtual ~CAppFrame();
    virtual int Run() = 0;
    static CAppFrame* GetCurrent();
};

class CAppWindowBase : private vld::EventSink {
public:
    virtual ~CAppWindowBase();

    // The thread procedure, run on the calling thread: before-create hook,
    // window options, window creation, after-create hook, MainThread, then
    // the after-destroy hook and the window goes. Returns MainThread's result
    // (or the failing hook's).
    int Run();

    // Handles every pending message; while the main window is minimised and
    // the wait flag is set, waits for messages instead of returning. Redraws
    // the extra windows. False once the application must quit.
    bool PumpMessages();
    void SetWaitWhileMinimized(bool on) { m_WaitWhileMinimized = on; }
    // Closes the main window: a forced close asks no question.
    void Close(bool forced);
    bool IsQuitting() const { return m_Quit; }
    CWindow& GetWindow() { return m_Window; }

protected:
    virtual int BeforeCreate() { return 0; }
    virtual int GetWindowOptions(CWindowOptions& options) { return 0; }
    virtual int AfterCreate() { return 0; }
    virtual int MainThread() { return 0; }
    // Non-zero refuses a close that was not forced.
    virtual int QueryClose() { return 0; }
    virtual int AfterDestroy() { return 0; }

private:
    void OnCloseRequest() override;
    void OnQuit() override;
    void OnMoved(int x, int y) override;
    void OnMaximized() override;

    CWindow m_Window;
    bool m_Quit = false;
    bool m_WaitWhileMinimized = false;
};
