#include "platform/Shutdown.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/Audio.h"
#include "platform/Cursor.h"
#include "platform/DebugWindow.h"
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

}  // namespace

void ShutdownPlatform() {
    if (IsDisplayLost()) return;
    DebugWindowRelease();
    CloseAudioDevice();
    SetCursorOutput(nullptr);
    SetBackend(nullptr);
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

void WatchDisplayConnection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    g_OwnerPid = getpid();
    // Set again after each window: nothing else may replace it meanwhile.
    XSetIOErrorHandler(&OnDisplayIoError);
}

}  // namespace vld
