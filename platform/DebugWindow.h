// The debug window: a second desktop window beside the game window that lists
// the log lines, newest selected. It holds at most one window; the engine's log
// functions open, feed and release it, and the main loop redraws it on the main
// thread (SDL video is not thread-safe, so there is no window thread).
//
// Two forms: a real SDL window (drawn with Dear ImGui) under the SDL backend,
// and a headless one that only keeps the lines, for tests.
#pragma once
#include <string>
#include <vector>

namespace vld {

// Where the main window is, for placing the debug window beside it.
struct MainWindowFrame {
    bool exists = false;
    int clientWidth = 0, clientHeight = 0;    // the screen size
    // Outer rectangle; top and bottom counted from the work area's top.
    int left = 0, top = 0, right = 0, bottom = 0;
    int workAreaHeight = 0;
    int workAreaTop = 0;  // desktop row of the work area's top
};

struct DebugWindowPlacement {
    int width = 480, height = 240;
    bool defaultPosition = true;  // let the desktop choose
    int left = 0, top = 0;        // outer top-left on the desktop, when not defaultPosition
};

// Above the main window when there is more room above, else below it; the
// desktop's default position when neither side has 100 pixels to spare.
DebugWindowPlacement PlaceDebugWindow(const MainWindowFrame& main);

// Where the main window is and whether the display is in full screen. Unset,
// the full-screen state comes from the platform backend and the main window's
// frame from the desktop (SDL) when SDL video is up; tests set their own.
struct DebugWindowHost {
    MainWindowFrame (*mainFrame)() = nullptr;
    bool (*isFullScreen)() = nullptr;
};
void SetDebugWindowHost(const DebugWindowHost& host);
bool DebugWindowHostIsFullScreen();

enum class DebugWindowKind { Automatic, Headless, Sdl };
// Automatic: headless under the headless backend, else the SDL window (the
// platform's backend when none was set is the SDL one).
void SetDebugWindowKind(DebugWindowKind kind);

// The holder. Open does nothing when a window object is already held.
void DebugWindowOpen();
bool DebugWindowHeld();
// True when a window object is held whose window the user has closed.
bool DebugWindowIsClosed();
void DebugWindowRelease();
// Appends a line (CP932) and selects it; dropped when no live window is held.
void DebugWindowAddLine(const std::string& cp932);
// The same, with the line's UTF-8 form already at hand.
void DebugWindowAddLine(const std::string& cp932, const std::string& utf8);

// The SDL form is an extra window of the platform backend: the backend's event
// pump routes its events to it and the main loop's pass redraws it.

// What the held window shows, for tests: its lines, the selected line (-1 none),
// its caption (UTF-8) and its placement.
std::vector<std::string> DebugWindowLines();
int DebugWindowSelected();
std::string DebugWindowCaptionUtf8();
DebugWindowPlacement DebugWindowCurrentPlacement();
// For tests of the headless form: act as if the user closed the window.
void DebugWindowSimulateUserClose();

}  // namespace vld
