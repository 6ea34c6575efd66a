/*
 * Gathers input events between two polls and hands them over as one snapshot. The Feed calls
 * update the held state and count presses; Poll copies everything out and clears the counts and
 * the wheel, so a second poller would miss what the first one took.
 */
#include "platform/InputDevice.h"

namespace vld {

namespace {
// Edge counters saturate instead of wrapping round to "no press".
void CountPress(uint16_t& counter) {
    // A wrapped counter would read 0 after 65536 presses.
    if (counter < UINT16_MAX) ++counter;
}
}  // namespace

void InputDevice::Poll(RawInputSnapshot& out) {
    out = m_State;
    // Held keys, positions and axes carry over to the next snapshot; just the edges start again.
    m_State.keyPresses.fill(0);
    m_State.buttonPresses.fill(0);
    m_State.joyButtonPresses.fill(0);
    m_State.wheel = 0;
}

void InputDevice::SetMousePos(int x, int y) {
    m_State.mouseX = x;
    m_State.mouseY = y;
    if (warpHook) warpHook(x, y);
}

void InputDevice::ShowCursor(bool show) {
    m_CursorShown = show;
    if (showCursorHook) showCursorHook(show);
}

void InputDevice::FeedKey(int code, bool down) {
    if (code < 0 || code >= kKeyCount) return;
    // Only a change from up to down counts, so key repeat adds nothing. Down and up between two
    // polls leaves keyDown false and keyPresses 1.
    if (down && !m_State.keyDown[code]) CountPress(m_State.keyPresses[code]);
    m_State.keyDown[code] = down;
}

void InputDevice::FeedMouseMove(int x, int y) {
    m_State.mouseX = x;
    m_State.mouseY = y;
}

void InputDevice::FeedMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtonCount) return;
    if (down && !m_State.buttonDown[button]) CountPress(m_State.buttonPresses[button]);
    m_State.buttonDown[button] = down;
}

// Notches add up, so one each way cancels to 0.
void InputDevice::FeedWheel(int notches) { m_State.wheel += notches; }

void InputDevice::FeedJoystickPresent(bool present) {
    m_State.joyPresent = present;
    if (!present) {
        m_State.joyAxis.fill(0);
        m_State.joyButtonDown.fill(false);
    }
}

void InputDevice::FeedJoyAxis(int axis, int value) {
    if (axis < 0 || axis >= kJoyAxisCount) return;
    if (value < -32768) value = -32768;
    if (value > 32767) value = 32767;
    m_State.joyAxis[axis] = static_cast<int16_t>(value);
}

void InputDevice::FeedJoyButton(int button, bool down) {
    if (button < 0 || button >= kJoyButtonCount) return;
    if (down && !m_State.joyButtonDown[button]) CountPress(m_State.joyButtonPresses[button]);
    m_State.joyButtonDown[button] = down;
}

// Press counts not yet polled survive, and the joystick is left alone.
void InputDevice::ReleaseAll() {
    m_State.keyDown.fill(false);
    m_State.buttonDown.fill(false);
}

}  // namespace vld
