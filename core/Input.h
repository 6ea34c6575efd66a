// The per-frame input record: left and right buttons (mouse or keys), keypad
// directions, mouse position and movement, scroll steps, the skip key, Escape
// and the debug-window key. Polled once per frame; everything else reads it.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/InputDevice.h"

namespace vld {
class Clock;
}

struct ZInputState {
    bool m_LeftPressed = false;   // left mouse button or virtual key 5 went down
    bool m_LeftHeld = false;
    bool m_RightPressed = false;  // right mouse button or virtual key 6 went down
    bool m_RightHeld = false;
    bool m_UpPressed = false, m_DownPressed = false, m_LeftArrowPressed = false,
         m_RightArrowPressed = false;
    int m_DirectionPressed = 0;   // keypad layout: 8 up, 2 down, 4 left, 6 right, 7/9/1/3; 0 none
    bool m_UpHeld = false, m_DownHeld = false, m_LeftArrowHeld = false, m_RightArrowHeld = false;
    int m_DirectionHeld = 0;
    bool m_Moved = false;
    int m_MouseX = 0, m_MouseY = 0;  // screen pixels
    bool m_KeyPressed = false;       // virtual key 5 or 6 went down (keys only)
    bool m_KeyHeld = false;
    int m_ScrollEvent = 0;  // +1 / -1 on the frame the scroll value becomes non-zero
    int m_ScrollValue = 0;
};

// Keypad-style direction of four arrow flags, opposite pairs cancelled.
int KeypadDirection(bool up, bool down, bool left, bool right);

class ZInput {
public:
    // Virtual keys of the key map.
    enum {
        kKeyEscape = 0, kKeyUp = 1, kKeyDown = 2, kKeyLeft = 3, kKeyRight = 4,
        kKeyLeftButton = 5, kKeyRightButton = 6, kKeySkip = 7, kKeyScrollDown = 8,
        kKeyScrollUp = 9, kKeyShift = 20, kKeyF1 = 21, kKeyF11 = 31, kKeyF12 = 32,
        kVirtualKeyCount = 88,
    };
    static constexpr int kSystemKeyDebugWindow = 12;
    static constexpr int kAutoHideMs = 2000;

    // Null device or clock: the platform backend's.
    explicit ZInput(vld::InputDevice* device = nullptr, vld::Clock* clock = nullptr);

    void Poll();

    bool IsLeftClick() const { return m_State.m_LeftPressed; }
    bool IsRightClick() const { return m_State.m_RightPressed; }
    int GetScroll() const { return m_State.m_ScrollEvent; }
    void GetMousePos(int& x, int& y) const {
        x = m_State.m_MouseX;
        y = m_State.m_MouseY;
    }
    bool IsSkipKey() const { return m_SkipHeld; }
    bool IsEscapeHeld() const { return m_EscapeHeld; }
    int GetSystemKey() const { return m_SystemKey; }

    bool FrameLeftClick() const { return m_Frame->m_LeftPressed; }
    bool FrameRightClick() const { return m_Frame->m_RightPressed; }
    bool FrameMouseMoved() const { return m_Frame->m_Moved; }
    void FrameMousePos(int& x, int& y) const {
        x = m_Frame->m_MouseX;
        y = m_Frame->m_MouseY;
    }
    int FrameDirection() const { return m_Frame->m_DirectionPressed; }
    const ZInputState& State() const { return m_State; }

    // Moves the system cursor to a screen point.
    void SetMousePos(int x, int y);

    // Queues a smooth move from where the cursor is now; one step per poll.
    // Returns the number of queued moves.
    int MoveMouseTo(int x, int y, int speed, int easeFrames);
    void StepMouseMove();
    int QueuedMoves() const { return static_cast<int>(m_Moves.size()); }

    void EnableCursorAutoHide();
    void DisableCursorAutoHide();
    bool IsCursorAutoHide() const { return m_AutoHide; }
    // The cursor visibility the script wants (the system's saved setting);
    // switching auto-hide off returns to it. Unset: visible.
    std::function<bool()> scriptCursorVisible;

private:
    struct Binding {
        bool joystick;
        int code;  // scancode, or joystick code 0-7
    };
    struct MouseMove {
        int startX, startY, targetX, targetY;
        int step, steps;
        int easeStep, easeSum, easeRemaining, easeFrames;
    };

    void BuildKeyMap();
    void Bind(int virtualKey, std::initializer_list<int> keys, int joystickCode);
    void PollVirtualKeys(const vld::RawInputSnapshot& raw);
    bool VkDown(int vk) const { return m_VkDown[static_cast<std::size_t>(vk)]; }
    bool VkWentDown(int vk) const { return m_VkPressed[static_cast<std::size_t>(vk)]; }
    void PlaceCursor(int x, int y);
    void ShowSystemCursor(bool show);

    ZInputState m_State;
    const ZInputState* m_Frame = &m_State;
    bool m_SkipHeld = false;
    bool m_EscapeHeld = false;
    int m_SystemKey = 0;
    bool m_AutoHide = false;
    int m_HideTimer = 0;

    vld::InputDevice* m_Device;
    vld::Clock* m_Clock;
    int64_t m_LastPollMs = -1;
    std::array<std::vector<Binding>, kVirtualKeyCount> m_KeyMap;
    std::array<bool, kVirtualKeyCount> m_VkDown{};
    std::array<bool, kVirtualKeyCount> m_VkPressed{};
    int m_CursorX = 0, m_CursorY = 0;  // where the cursor is now, for queued moves
    std::deque<MouseMove> m_Moves;
};

// The engine-wide input state, created by the system start-up and deleted by
// its shutdown.
extern std::unique_ptr<ZInput> g_Input;

// Polls the engine-wide input state (nothing when there is none).
void PollInput();
