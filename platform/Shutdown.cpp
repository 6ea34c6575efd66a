#include "platform/Shutdown.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Audio.h"
#include "platform/Cursor.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "platform/Platform.h"

namespace vld {

namespace {

std::atomic<bool> g_DisplayLost{false};

// The player's own process. Helpers forked from it (SDL's X11 message box
// runs its Yes/No box in a child with a connection of its own) inherit the
// Xlib handler; their parent sees the same loss and does the saving, so a
// child that finds the display gone only ends.
std::atomic<pid_t> g_OwnerPid{0};

// Never destroyed: it may be called while the process ends.
std::function<bool()>& SaveCallback() {
    static auto* save = new std::function<bool()>;
    return *save;
}

void WriteStderr(const std::string& line) {
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Xlib calls this once the connection to the X server is broken, from inside
// whichever Xlib call found it (deep in SDL's event pump or a window call), and
// ends the process with exit() when it returns. Neither way out of it is safe:
// exit() runs the static destructors and atexit handlers, which may touch the
// dead connection again (SDL then spins for ever waiting for a reply), and a
// longjmp or an exception back into the main loop would skip the destructors
// of the frames in between and leave SDL and Xlib inside a half-done call,
// with the rest of the shutdown calling into them again. So the handler does
// the whole end itself: the engine's saves, which are plain file writes, then
// _exit, which runs nothing else.
int OnDisplayIoError(Display* display) {
    EndAfterDisplayLost(display ? DisplayString(display) : "");
}

// The main window as SDL and the X server know it. The X window is read again
// whenever it matters: SDL makes a new one under the same SDL window when a
// renderer needs other window attributes.
std::atomic<uint32_t> g_MainWindowId{0};
std::atomic<unsigned long> g_MainXWindow{0};
std::atomic<bool> g_MainWindowGone{false};
Display* g_MainDisplay = nullptr;
XErrorHandler g_PreviousErrorHandler = nullptr;

unsigned long XWindowOf(uint32_t windowId, Display** display = nullptr) {
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    if (display) *display = info.info.x11.display;
    return info.info.x11.window;
}

// Once another client has destroyed the main window, every request that
// still names it (SDL's input selection, its drawing, a GL swap, at last its
// own XDestroyWindow) comes back as an error, and Xlib's default handler would
// print it and exit(1) with nothing saved. Those are passed over. Errors that
// only a window that is gone gives are passed over at once, since they may
// come in before the destruction's own event is read; once that event was
// seen, every error naming the window. Every other error goes to the handler
// that was there before.
int g_GlxFirstError = -1;  // GLX's error base on this display, -1 without GLX

bool OnlyAGoneWindowGives(int code) {
    // GLX's own GLXBadDrawable (2) and GLXBadWindow (12).
    return code == BadWindow || code == BadDrawable ||
           (g_GlxFirstError >= 0 && (code == g_GlxFirstError + 2 || code == g_GlxFirstError + 12));
}

// The X windows of the player's other windows (the debug window), as SDL's
// window events name them. One destroyed by another client does not end the
// game; its drawing into nothing is passed over in the same way.
constexpr size_t kOtherWindows = 8;
struct OtherWindow {
    unsigned long x = 0;
    uint32_t id = 0;  // SDL's
};
OtherWindow g_OtherWindows[kOtherWindows];
size_t g_NextOtherWindow = 0;

const OtherWindow* FindOtherWindow(unsigned long window) {
    for (const OtherWindow& other : g_OtherWindows)
        if (window != 0 && other.x == window) return &other;
    return nullptr;
}

bool IsOtherWindow(unsigned long window) { return FindOtherWindow(window) != nullptr; }

void NoteWindow(uint32_t windowId) {
    const unsigned long window = XWindowOf(windowId);
    if (window == 0 || window == g_MainXWindow.load() || IsOtherWindow(window)) return;
    g_OtherWindows[g_NextOtherWindow++ % kOtherWindows] = {window, windowId};
}

// The windows destroyed under SDL, of those above: SDL still has them.
unsigned long g_GoneXWindows[kOtherWindows + 1] = {};
size_t g_NextGoneWindow = 0;

bool IsGone(unsigned long window) {
    for (unsigned long gone : g_GoneXWindows)
        if (window != 0 && gone == window) return true;
    return false;
}

int OnXError(Display* display, XErrorEvent* error) {
    const unsigned long main = g_MainXWindow.load();
    const bool gone = OnlyAGoneWindowGives(error->error_code);
    if (main != 0 && error->resourceid == main && (g_MainWindowGone || gone)) return 0;
    if (IsGone(error->resourceid) || (gone && IsOtherWindow(error->resourceid))) return 0;
    return g_PreviousErrorHandler ? g_PreviousErrorHandler(display, error) : 0;
}

// SDL's destruction of a window that it counts as shown hides it first, and
// waits for the window's unmapping, which a window already destroyed never
// reports. What SDL makes of the events that still come for a gone window
// (the deletion of its properties) rests on questions about it that only get
// errors, and may count it as shown again. So after each of them SDL is told
// that the window was unmapped: the event goes to the head of the queue and
// is the next one SDL reads. It is marked as sent, so it is not answered in
// turn; a window SDL no longer has is passed over by SDL.
void SayUnmapped(Display* display, Window window) {
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = unmapped.xunmap.window = window;
    XPutBackEvent(display, &unmapped);
}

// SDL has no event of its own for a window destroyed under it; X reports it
// with DestroyNotify, which SDL hands on as a window-system event. The player
// destroying its own window finds SDL without it by the time the event comes.
int OnSdlEvent(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT) NoteWindow(event->window.windowID);
    if (event->type != SDL_SYSWMEVENT || !event->syswm.msg || event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = event->syswm.msg->msg.x11.event;
    const Window window = x.xany.window;
    if (IsGone(window)) {
        if (!(x.type == UnmapNotify && x.xany.send_event)) SayUnmapped(x.xany.display, window);
        return 0;
    }
    const Window destroyed = x.xdestroywindow.window;
    if (x.type != DestroyNotify || destroyed == 0) return 0;
    const bool main = destroyed == XWindowOf(g_MainWindowId.load());
    const OtherWindow* other = FindOtherWindow(destroyed);
    // One the player destroyed itself is gone from SDL by now.
    if (!main && !(other && XWindowOf(other->id) == destroyed)) return 0;
    g_GoneXWindows[g_NextGoneWindow++ % (kOtherWindows + 1)] = destroyed;
    SayUnmapped(x.xany.display, destroyed);
    if (!main || g_MainWindowGone.exchange(true)) return 0;
    CErrorLog::WriteForUser("velandra: the main window was destroyed by another program; "
                            "the game ends as when its window is closed");
    // The quit a window manager's session end or SIGTERM posts: no question,
    // the normal end with its files.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

// SDL turns SIGTERM into its quit event: its handler only notes the signal,
// and the event is posted at the next pump, from where the normal end follows.
// A hang-up is handed to that very path (kill is safe in a handler), so it
// ends the player at the same point and in the same way. A helper forked from
// the player (the message box's) has nothing to save; it ends at once, and
// its parent, which gets the hang-up as well, ends the game.
void OnHangUp(int) {
    const int savedErrno = errno;
    const pid_t self = getpid();
    const pid_t owner = g_OwnerPid.load();
    if (owner != 0 && owner != self) _exit(128 + SIGHUP);
    kill(self, SIGTERM);
    errno = savedErrno;
}

}  // namespace

void ShutdownPlatform() {
    if (IsDisplayLost()) return;
    DebugWindowRelease();
    CloseAudioDevice();
    SetCursorOutput(nullptr);
    // SDL puts Xlib's own error handler back before it closes its
    // connections, and the errors that its destruction of a window already
    // gone brings are still on their way: they are fetched now, while they
    // are passed over. SDL's second connection, which only wakes a waiting
    // pump with an event sent to a window of the player's, may hold one of
    // its own that nothing can fetch; so after a window was destroyed under
    // SDL, SDL is left as it is to the process's end, as after a lost display
    // (its holder is never destroyed, and the X server closes the connections).
    if (g_MainDisplay && HasBackend()) {
        if (g_MainWindowGone) GetBackend().DestroyMainWindow();
        XSync(g_MainDisplay, False);
    }
    if (g_GoneXWindows[0] != 0) return;
    SetBackend(nullptr);
    g_MainDisplay = nullptr;
    g_MainXWindow = 0;
}

void SetDisplayLostHandler(std::function<bool()> save) {
    g_OwnerPid = getpid();
    SaveCallback() = std::move(save);
}

bool IsDisplayLost() { return g_DisplayLost.load(); }

void EndAfterDisplayLost(const char* displayName) {
    const pid_t owner = g_OwnerPid.load();
    if (owner != 0 && owner != getpid()) _exit(kExitDisplayLost);
    // A second loss found while saving (a save that logged and reached the
    // display after all) ends at once.
    if (g_DisplayLost.exchange(true)) _exit(kExitDisplayLost);
    std::function<bool()> save = SaveCallback();
    const char* saved = "";
    if (save) saved = save() ? "settings and game data saved, " : "not every file could be saved, ";
    const std::string name = displayName && *displayName ? std::string(" ") + displayName : std::string();
    WriteStderr("velandra: the connection to the display" + name + " was lost; " + saved + "ending\n");
    _exit(kExitDisplayLost);
}

void WatchDisplayConnection(uint32_t mainWindowId) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    g_OwnerPid = getpid();
    // Set again after each window: nothing else may replace them meanwhile.
    XSetIOErrorHandler(&OnDisplayIoError);
    const XErrorHandler previous = XSetErrorHandler(&OnXError);
    if (previous != &OnXError) g_PreviousErrorHandler = previous;
    if (mainWindowId == 0) return;
    g_MainWindowId = mainWindowId;
    g_MainXWindow = XWindowOf(mainWindowId, &g_MainDisplay);
    int opcode = 0, firstEvent = 0, firstError = 0;
    g_GlxFirstError =
        g_MainDisplay && XQueryExtension(g_MainDisplay, "GLX", &opcode, &firstEvent, &firstError) ? firstError : -1;
    g_MainWindowGone = false;
    // Once each: SDL forgets both when its events stop.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_DelEventWatch(&OnSdlEvent, nullptr);
    SDL_AddEventWatch(&OnSdlEvent, nullptr);
}

void QuitOnHangUp() {
    g_OwnerPid = getpid();
    struct sigaction old {};
    if (sigaction(SIGHUP, nullptr, &old) != 0) return;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
    struct sigaction hangUp {};
    hangUp.sa_handler = &OnHangUp;
    sigemptyset(&hangUp.sa_mask);
    hangUp.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hangUp, nullptr);
}

}  // namespace vld
