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
#pragma once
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
// X server). Called after SDL video starts and after a window is made.
void WatchDisplayConnection();

}  // namespace vld
