// How the player's process ends, in order, and what happens when the display
// goes away under it.
//
// A normal end: the engine has written its files and left its main loop;
// before main returns it calls ShutdownPlatform, which takes the platform
// down while SDL still runs: the debug window, the sound device and its refill
// thread, the mouse cursors, then the backend (main window, renderer, SDL).
// The holders of those objects are never destroyed by themselves, so no
// static destructor calls into SDL after main has returned.
//
// A lost display (the X server ends at a log-out, a remote desktop drops):
// the connection is dead and every further call into it blocks or spins, so
// nothing more is drawn, destroyed or asked. The platform notices it, runs the
// one save callback the engine set (it writes what a normal shutdown writes
// and touches no window), writes one line on stderr and ends the process at
// once with kExitDisplayLost.
//
// Ends that come from outside go the way of a normal end: a hang-up (SIGHUP,
// sent when the terminal closes or an ssh session drops) becomes the quit that
// SIGTERM becomes, and the main window destroyed by another X client ends the
// application as its window closing without a question does.
#pragma once
#include <cstdint>
#include <functional>

namespace vld {

void ShutdownPlatform();

// The process's exit code after the display was lost.
constexpr int kExitDisplayLost = 3;

// Set once the engine's files are safe to write (after start-up read them);
// cleared (null) once the normal shutdown has written them.
// It returns whether every file was written.
void SetDisplayLostHandler(std::function<bool()> save);
// True once the display connection was found dead: nothing may touch it.
bool IsDisplayLost();

// What happens when the display is found lost: the save callback, the line on
// stderr, the end of the process. displayName may be empty. Never returns.
[[noreturn]] void EndAfterDisplayLost(const char* displayName);

// Watches the display connection of SDL's video (a no-op unless SDL drives an
// X server). Called after SDL video starts and after a window is made; with
// the SDL window id of the main window, also watches for another client
// destroying that window: it then says so in one line and posts the quit, and
// the X errors about the gone window are passed over.
void WatchDisplayConnection(uint32_t mainWindowId = 0);

// From now on a hang-up ends the player as SIGTERM does (a no-op when the
// process was started with hang-ups ignored, as nohup does). Called once SDL's
// events run, since SDL is what turns SIGTERM into the quit event.
void QuitOnHangUp();

}  // namespace vld
