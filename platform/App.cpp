/*
 * Runs the application on the calling thread: it stores the start-up values, creates the main
 * window through the vld backend and passes window events to the registered hooks. Run calls
 * MainThread, which is expected to call PumpMessages regularly; the backend then calls back into
 * the event methods, and these send messages through CAppManager::Dispatch. The hook list, main
 * application and current frame are process-wide, hold plain pointers without owning them, and
 * have no locking.
 */
#include "platform/App.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Encoding.h"
#include "platform/Env.h"
#include "platform/ErrorLog.h"
#include "platform/MenuBar.h"
#include "platform/ScreenGeometry.h"

namespace {
struct StartValues {
    std::string argv0;
    std::string programPath;
    std::string startDirectory;
    std::vector<std::string> arguments;
};
// Built on first use, so the getters return valid references to empty values even before Init.
StartValues& Start() {
    static StartValues values;
    return values;
}
std::vector<CAppHookBase*>& Hooks() {
    static std::vector<CAppHookBase*> hooks;
    return hooks;
}
CAppWindowBase* g_MainApp = nullptr;
CAppFrame* g_CurrentFrame = nullptr;
}  // namespace

void CAppInitializer::Init(int argc, char** argv) {
    StartValues& s = Start();
    vld::SetProgramArguments(argc, argv);
    s.argv0 = argc > 0 && argv[0] ? argv[0] : "";
    s.programPath = s.argv0.empty() ? std::string() : vld::AbsoluteProgramPath(s.argv0);
    char buffer[4096];
    s.startDirectory = getcwd(buffer, sizeof buffer) ? buffer : "";
    s.arguments.clear();
    for (int i = 1; i < argc; ++i) s.arguments.emplace_back(argv[i] ? argv[i] : "");
}

const std::string& CAppInitializer::GetProgramPath() { return Start().programPath; }
const std::string& CAppInitializer::GetArgv0() { return Start().argv0; }
const std::string& CAppInitializer::GetStartDirectory() { return Start().startDirectory; }
const std::vector<std::string>& CAppInitializer::GetArguments() { return Start().arguments; }

bool CWindow::Create(const CWindowOptions& options) {
    vld::Backend& b = vld::GetBackend();
    vld::MainWindowSpec spec;
    spec.captionUtf8 = vld::Cp932ToUtf8(options.caption);
    spec.width = options.clientWidth;
    spec.height = options.clientHeight;
    spec.maximizable = (options.style & kStyleMaximizeBox) != 0;
    // The window is placed with its menu bar, which it has from the start.
    vld::PlaceWindow(options.left, options.top, spec.width, spec.height + b.MenuStripHeight(),
                     b.UsableDisplayBounds(), spec.x, spec.y);
    if (spec.width <= 0 || spec.height <= 0 || !b.CreateMainWindow(spec)) {
        CErrorLog::WriteText(JP("CWindow::CreateでCreateWindowに失敗。"));
        return false;
    }
    m_Created = true;
    m_ClassName = options.className;
    // Taken from the computed placement, so a last position is known even if no move event ever
    // arrives.
    m_LastX = spec.x;
    m_LastY = spec.y;
    return true;
}

void CWindow::Destroy() {
    if (!m_Created) return;
    vld::GetBackend().DestroyMainWindow();
    m_Created = false;
}

void CWindow::SetCaption(const std::string& cp932) {
    if (m_Created) vld::GetBackend().SetCaption(vld::Cp932ToUtf8(cp932));
}

void CWindow::NoteMoved(int x, int y) {
    vld::Backend& b = vld::GetBackend();
    if (!m_Created || b.IsFullScreen() || b.IsMinimized()) return;
    m_LastX = x;
    m_LastY = y;
}

// Null and repeated hooks are ignored, so one message reaches a hook once, in the order of
// registration.
void CAppManager::Hook(CAppHookBase* hook) {
    auto& hooks = Hooks();
    if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void CAppManager::Unhook(CAppHookBase* hook) {
    auto& hooks = Hooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

CAppWindowBase* CAppManager::GetMainApp() { return g_MainApp; }

void CAppManager::Dispatch(const CAppMessage& message) {
    // Works on a copy, so a hook may add or remove hooks while handling the message. One removed
    // midway still gets this message and must stay alive until the loop ends.
    std::vector<CAppHookBase*> hooks = Hooks();
    for (CAppHookBase* h : hooks) h->OnMessage(message);
}

CAppFrame::CAppFrame() { g_CurrentFrame = this; }
CAppFrame::~CAppFrame() {
    // A frame constructed later may have taken over the registration, which must then survive this
    // one's end.
    if (g_CurrentFrame == this) g_CurrentFrame = nullptr;
}
CAppFrame* CAppFrame::GetCurrent() { return g_CurrentFrame; }

CAppWindowBase::~CAppWindowBase() {
    if (g_MainApp == this) g_MainApp = nullptr;
    m_Window.Destroy();
}

int CAppWindowBase::Run() {
    m_Quit = false;
    if (int r = BeforeCreate()) return r;
    CWindowOptions options;
    if (int r = GetWindowOptions(options)) return r;
    if (!m_Window.Create(options)) return 1;
    // A failure here skips AfterDestroy, so AfterCreate has to undo its own partial work before
    // returning non-zero.
    if (int r = AfterCreate()) {
        m_Window.Destroy();
        return r;
    }
    g_MainApp = this;
    int result = MainThread();
    // Runs while GetMainApp still returns this object and, unless Close has already destroyed it,
    // while the window still exists.
    AfterDestroy();
    g_MainApp = nullptr;
    m_Window.Destroy();
    return result;
}

bool CAppWindowBase::PumpMessages() {
    vld::Backend& b = vld::GetBackend();
    // Events handled in here can call Close through the sink, which is why m_Quit is tested again
    // before each later stage.
    if (!m_Quit) b.PumpEvents(false, *this);
    while (!m_Quit && m_WaitWhileMinimized && b.IsMinimized()) b.PumpEvents(true, *this);
    if (!m_Quit) b.RedrawExtraWindows();
    // Menu items chosen during the pump, as command messages.
    for (int id : vld::MainMenuBar().TakeChosen()) {
        // A hook may close the application in answer to a command; the menu items chosen after it
        // are then dropped.
        if (m_Quit) break;
        CAppMessage m;
        m.kind = CAppMessage::Command;
        m.command = id;
        CAppManager::Dispatch(m);
    }
    return !m_Quit;
}

void CAppWindowBase::Close(bool forced) {
    if (m_Quit) return;
    if (!forced && QueryClose() != 0) return;
    m_Window.Destroy();
    // MainThread is not interrupted: it learns of the close when PumpMessages returns false or
    // through IsQuitting.
    m_Quit = true;
}

void CAppWindowBase::OnCloseRequest() { Close(false); }
void CAppWindowBase::OnQuit() { Close(true); }

void CAppWindowBase::OnMoved(int x, int y) {
    // Noted before the dispatch, so hooks that ask for the last windowed position get the new one.
    // They receive the message in full screen too, where the note is skipped.
    m_Window.NoteMoved(x, y);
    CAppMessage m;
    m.kind = CAppMessage::Moved;
    m.x = x;
    m.y = y;
    CAppManager::Dispatch(m);
}

void CAppWindowBase::OnMaximized() {
    CAppMessage m;
    m.kind = CAppMessage::Maximized;
    CAppManager::Dispatch(m);
}
