// Raw input devices: keyboard, mouse and the first joystick, as the engine's
// per-frame input poll reads them. No library type appears here.
//
// How to use:
//   vld::InputDevice& dev = vld::GetBackend().Input();
//   vld::RawInputSnapshot raw;
//   dev.Poll(raw);            // once per frame: state now + edges since the last Poll
//   raw.keyDown[vld::scancode::Escape]       held now
//   raw.keyPresses[vld::scancode::F12] > 0   went down at least once since the last Poll
//                                            (a press and release inside one frame counts)
//   raw.mouseX, raw.mouseY    position in SCREEN pixels (full screen scaling is undone)
//   raw.buttonDown[vld::kMouseLeft], raw.buttonPresses[...]   likewise for mouse buttons
//   raw.wheel                 notches since the last Poll, + towards the user (scroll down)
//   raw.joyPresent, joyAxis[] (-32768..32767), joyButtonDown[], joyButtonPresses[]
//   dev.SetMousePos(x, y)     warp the cursor to a screen pixel (the next Poll reports it)
//   dev.ShowCursor(bool)      show or hide the system cursor; IsCursorShown() reads it back
//
// Keys are USB/SDL scancode numbers as plain ints (see vld::scancode below).
// The event pump of the backend feeds the device through the Feed* calls; tests
// using the headless backend call the same Feed* calls to type and click.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace vld {

constexpr int kKeyCount = 512;
constexpr int kMouseLeft = 0;
constexpr int kMouseRight = 1;
constexpr int kMouseMiddle = 2;
constexpr int kMouseButtonCount = 3;
constexpr int kJoyAxisCount = 8;
constexpr int kJoyButtonCount = 32;

// Scancode numbers (identical to SDL's; checked against SDL where SDL is seen).
namespace scancode {
constexpr int A = 4, C = 6, V = 25, X = 27, Z = 29;
constexpr int Return = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44;
constexpr int F1 = 58, F2 = 59, F3 = 60, F4 = 61, F5 = 62, F6 = 63, F7 = 64, F8 = 65, F9 = 66,
              F10 = 67, F11 = 68, F12 = 69;
constexpr int PageUp = 75, PageDown = 78;
constexpr int Right = 79, Left = 80, Down = 81, Up = 82;
constexpr int KpEnter = 88, Kp1 = 89, Kp2 = 90, Kp3 = 91, Kp4 = 92, Kp5 = 93, Kp6 = 94, Kp7 = 95,
              Kp8 = 96, Kp9 = 97, Kp0 = 98, KpPeriod = 99;
constexpr int LCtrl = 224, LShift = 225, LAlt = 226, RCtrl = 228, RShift = 229, RAlt = 230;
}  // namespace scancode

struct RawInputSnapshot {
    std::array<bool, kKeyCount> keyDown{};
    std::array<uint16_t, kKeyCount> keyPresses{};
    int mouseX = 0;
    int mouseY = 0;
    std::array<bool, kMouseButtonCount> buttonDown{};
    std::array<uint16_t, kMouseButtonCount> buttonPresses{};
    int wheel = 0;
    bool joyPresent = false;
    std::array<int16_t, kJoyAxisCount> joyAxis{};
    std::array<bool, kJoyButtonCount> joyButtonDown{};
    std::array<uint16_t, kJoyButtonCount> joyButtonPresses{};
};

class InputDevice {
public:
    // State now, and the presses and wheel notches since the previous Poll
    // (which are then cleared).
    void Poll(RawInputSnapshot& out);

    // Warps the cursor to a screen pixel: the position is taken at once and the
    // backend moves the system cursor.
    void SetMousePos(int x, int y);
    void ShowCursor(bool show);
    bool IsCursorShown() const { return m_CursorShown; }

    // Feeding, from the backend's event pump or from a test. Out-of-range
    // codes are ignored.
    void FeedKey(int scancode, bool down);
    void FeedMouseMove(int x, int y);
    void FeedMouseButton(int button, bool down);
    void FeedWheel(int notchesTowardsUser);
    void FeedJoystickPresent(bool present);
    void FeedJoyAxis(int axis, int value);
    void FeedJoyButton(int button, bool down);
    // Lost focus: every held key and button is let go (no press edges).
    void ReleaseAll();

    // The backend's hooks that move and show the real cursor.
    std::function<void(int, int)> warpHook;
    std::function<void(bool)> showCursorHook;

private:
    RawInputSnapshot m_State;
    bool m_CursorShown = true;
};

}  // namespace vld
