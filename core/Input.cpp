/*
 * Polls the input device and turns its raw snapshot into the state the game reads, with held keys,
 * new presses, directions and scrolling. Each Poll first advances the front scripted cursor move,
 * then reads the device, folds keyboard and joystick into virtual keys, and derives the state
 * fields from those and the mouse. Presses are found by comparing with the previous poll, so Poll
 * should run once for each step of the game. MoveMouseTo only queues a move, which later polls
 * carry out one step at a time. The auto-hide timer also advances only in Poll.
 */
#include "core/Input.h"

#include <cmath>

#include "platform/Platform.h"

std::unique_ptr<ZInput> g_Input;

// Does nothing while no input object exists.
void PollInput() {
    if (g_Input) g_Input->Poll();
}

// Directions follow the numeric keypad: up and left give 5 + 3 - 1 = 7, down and right give 5 - 3
// + 1 = 3. Opposite keys cancel out, and the centre 5 is returned as 0 for no direction.
int KeypadDirection(bool up, bool down, bool left, bool right) {
    if (up && down) up = down = false;
    if (left && right) left = right = false;
    const int d = 5 + 3 * up - 3 * down - left + right;
    return d == 5 ? 0 : d;
}

namespace {
// Joystick codes: the stick pushed up, down, left, right; then buttons 1 to 4.
enum { kJoyUp = 0, kJoyDown = 1, kJoyLeft = 2, kJoyRight = 3, kJoyButton1 = 4 };
constexpr int kNoJoystick = -1;
// The stick counts as pushed beyond a third of its half range.
constexpr int kStickThreshold = 32767 / 3;

// The vertical axis is negative when pushed up. Codes from kJoyButton1 on index the buttons from
// 0.
bool JoystickDown(const vld::RawInputSnapshot& raw, int code) {
    if (!raw.joyPresent) return false;
    switch (code) {
        case kJoyUp: return raw.joyAxis[1] < -kStickThreshold;
        case kJoyDown: return raw.joyAxis[1] > kStickThreshold;
        case kJoyLeft: return raw.joyAxis[0] < -kStickThreshold;
        case kJoyRight: return raw.joyAxis[0] > kStickThreshold;
        default: return raw.joyButtonDown[static_cast<std::size_t>(code - kJoyButton1)];
    }
}

// Only buttons have a press count. A push of the stick is noticed through its change from not down
// to down in PollVirtualKeys.
bool JoystickPressEdge(const vld::RawInputSnapshot& raw, int code) {
    if (!raw.joyPresent || code < kJoyButton1) return false;
    return raw.joyButtonPresses[static_cast<std::size_t>(code - kJoyButton1)] > 0;
}
}  // namespace

// A null device or clock falls back to the platform backend's own.
ZInput::ZInput(vld::InputDevice* device, vld::Clock* clock)
    : m_Device(device ? device : &vld::GetBackend().Input()),
      m_Clock(clock ? clock : &vld::GetBackend().GetClock()) {
    BuildKeyMap();
}

// Adds to the key's list without replacing it; any one of the bound inputs is enough to hold the
// virtual key down.
void ZInput::Bind(int vk, std::initializer_list<int> keys, int joystickCode) {
    auto& list = m_KeyMap[static_cast<std::size_t>(vk)];
    for (int k : keys) list.push_back({false, k});
    if (joystickCode != kNoJoystick) list.push_back({true, joystickCode});
}

void ZInput::BuildKeyMap() {
    namespace sc = vld::scancode;
    Bind(kKeyEscape, {sc::Escape}, kNoJoystick);
    Bind(kKeyUp, {sc::Kp8, sc::Up}, kJoyUp);
    Bind(kKeyDown, {sc::Kp2, sc::Down}, kJoyDown);
    Bind(kKeyLeft, {sc::Kp4, sc::Left}, kJoyLeft);
    Bind(kKeyRight, {sc::Kp6, sc::Right}, kJoyRight);
    Bind(kKeyLeftButton, {sc::Return, sc::KpEnter, sc::X}, kJoyButton1);
    Bind(kKeyRightButton, {sc::Space, sc::KpPeriod, sc::Z}, kJoyButton1 + 1);
    Bind(kKeySkip, {sc::LCtrl, sc::RCtrl}, kNoJoystick);
    Bind(kKeyScrollDown, {sc::Tab, sc::PageDown, sc::C}, kJoyButton1 + 2);
    Bind(kKeyScrollUp, {sc::PageUp, sc::V}, kJoyButton1 + 3);
    Bind(kKeyShift, {sc::LShift, sc::RShift}, kNoJoystick);
    // Relies on the codes of F1 to F10 being consecutive on both sides.
    for (int i = 0; i < 10; ++i) Bind(kKeyF1 + i, {sc::F1 + i}, kNoJoystick);
    Bind(kKeyF11, {sc::F11}, kNoJoystick);
    Bind(kKeyF12, {sc::F12}, kNoJoystick);
}

void ZInput::PollVirtualKeys(const vld::RawInputSnapshot& raw) {
    for (std::size_t vk = 0; vk < m_KeyMap.size(); ++vk) {
        bool down = false, edge = false;
        for (const Binding& b : m_KeyMap[vk]) {
            if (b.joystick) {
                down = down || JoystickDown(raw, b.code);
                edge = edge || JoystickPressEdge(raw, b.code);
            } else {
                down = down || raw.keyDown[static_cast<std::size_t>(b.code)];
                edge = edge || raw.keyPresses[static_cast<std::size_t>(b.code)] > 0;
            }
        }
        // A key tapped and let go between two polls still went down.
        m_VkPressed[vk] = !m_VkDown[vk] && (down || edge);
        // Stored after the press test, which needs the state of the last poll. While Return is
        // held, pressing X gives no new press, because both feed the same virtual key.
        m_VkDown[vk] = down;
    }
}

void ZInput::Poll() {
    // Runs before the device is read, so the step starts from last poll's state and the reported
    // position then replaces m_CursorX and m_CursorY.
    StepMouseMove();

    vld::RawInputSnapshot raw;
    m_Device->Poll(raw);
    PollVirtualKeys(raw);

    ZInputState& s = m_State;
    const int previousScroll = s.m_ScrollValue;
    // These two cover keyboard and joystick only; the left and right fields below add the mouse
    // buttons.
    s.m_KeyPressed = VkWentDown(kKeyLeftButton) || VkWentDown(kKeyRightButton);
    s.m_KeyHeld = VkDown(kKeyLeftButton) || VkDown(kKeyRightButton);

    const bool mouseLeftPressed = raw.buttonPresses[vld::kMouseLeft] > 0;
    const bool mouseRightPressed = raw.buttonPresses[vld::kMouseRight] > 0;
    s.m_LeftPressed = VkWentDown(kKeyLeftButton) || mouseLeftPressed;
    s.m_LeftHeld = VkDown(kKeyLeftButton) || raw.buttonDown[vld::kMouseLeft];
    s.m_RightPressed = VkWentDown(kKeyRightButton) || mouseRightPressed;
    s.m_RightHeld = VkDown(kKeyRightButton) || raw.buttonDown[vld::kMouseRight];

    const bool scrollDown = VkDown(kKeyScrollDown), scrollUp = VkDown(kKeyScrollUp);
    // Holding both scroll keys cancels them and lets the wheel decide, as does holding neither.
    if (scrollDown != scrollUp) {
        s.m_ScrollValue = scrollDown ? 1 : -1;
    } else {
        s.m_ScrollValue = raw.wheel > 0 ? 1 : raw.wheel < 0 ? -1 : 0;
    }
    // Reports a change of direction once: values 0, 1, 1, -1 over four polls give events 0, 1, 0,
    // -1. The value keeps repeating while a key is held.
    s.m_ScrollEvent =
        (s.m_ScrollValue != 0 && s.m_ScrollValue != previousScroll) ? s.m_ScrollValue : 0;

    // Compared before the stored position is overwritten.
    s.m_Moved = raw.mouseX != s.m_MouseX || raw.mouseY != s.m_MouseY;
    s.m_MouseX = raw.mouseX;
    s.m_MouseY = raw.mouseY;
    m_CursorX = raw.mouseX;
    m_CursorY = raw.mouseY;

    // Real elapsed time: the frame delta stands still while a movie plays,
    // which is exactly when the cursor should hide.
    const int64_t now = m_Clock->NowMs();
    // The first poll has no earlier time and counts as 0 ms. A clock that steps back also counts
    // as 0, and the upper limit keeps the value within what the timer needs.
    int64_t elapsed = m_LastPollMs < 0 ? 0 : now - m_LastPollMs;
    if (elapsed < 0) elapsed = 0;
    if (elapsed > kAutoHideMs) elapsed = kAutoHideMs;
    m_LastPollMs = now;
    if (m_AutoHide) {
        // A timer above 0 means the cursor is shown and counting down; 0 or less means hidden. The
        // device is therefore told only when the visibility changes, not on each movement.
        if (s.m_Moved) {
            if (m_HideTimer <= 0) ShowSystemCursor(true);
            m_HideTimer = kAutoHideMs;
        } else if (m_HideTimer > 0) {
            m_HideTimer -= static_cast<int>(elapsed);
            if (m_HideTimer <= 0) ShowSystemCursor(false);
        }
    }

    s.m_UpPressed = VkWentDown(kKeyUp);
    s.m_DownPressed = VkWentDown(kKeyDown);
    s.m_LeftArrowPressed = VkWentDown(kKeyLeft);
    s.m_RightArrowPressed = VkWentDown(kKeyRight);
    // KeypadDirection cancels opposites only in its own copies, so the flags are cleared here to
    // agree with the direction.
    if (s.m_UpPressed && s.m_DownPressed) s.m_UpPressed = s.m_DownPressed = false;
    if (s.m_LeftArrowPressed && s.m_RightArrowPressed) s.m_LeftArrowPressed = s.m_RightArrowPressed = false;
    s.m_DirectionPressed = KeypadDirection(s.m_UpPressed, s.m_DownPressed, s.m_LeftArrowPressed,
                                           s.m_RightArrowPressed);

    s.m_UpHeld = VkDown(kKeyUp);
    s.m_DownHeld = VkDown(kKeyDown);
    s.m_LeftArrowHeld = VkDown(kKeyLeft);
    s.m_RightArrowHeld = VkDown(kKeyRight);
    if (s.m_UpHeld && s.m_DownHeld) s.m_UpHeld = s.m_DownHeld = false;
    if (s.m_LeftArrowHeld && s.m_RightArrowHeld) s.m_LeftArrowHeld = s.m_RightArrowHeld = false;
    s.m_DirectionHeld =
        KeypadDirection(s.m_UpHeld, s.m_DownHeld, s.m_LeftArrowHeld, s.m_RightArrowHeld);

    m_Frame = &m_State;
    m_SkipHeld = VkDown(kKeySkip);
    m_EscapeHeld = VkDown(kKeyEscape);
    // Shift must be held while F12 goes down, so the code lasts for one poll however long F12 is
    // held.
    m_SystemKey = (VkDown(kKeyShift) && VkWentDown(kKeyF12)) ? kSystemKeyDebugWindow : 0;
}

// Leaves queued moves in place; the next step of such a move places the cursor by its own start
// and target.
void ZInput::SetMousePos(int x, int y) { PlaceCursor(x, y); }

void ZInput::PlaceCursor(int x, int y) {
    // Remembered at once, so a MoveMouseTo before the next poll starts from here.
    m_CursorX = x;
    m_CursorY = y;
    m_Device->SetMousePos(x, y);
}

void ZInput::ShowSystemCursor(bool show) { m_Device->ShowCursor(show); }

// Returns the number of moves now queued. The start is the cursor position at the time of the
// call, even when earlier moves are still waiting.
int ZInput::MoveMouseTo(int x, int y, int speed, int easeFrames) {
    MouseMove m{};
    m.startX = m_CursorX;
    m.startY = m_CursorY;
    m.targetX = x;
    m.targetY = y;
    const double dx = static_cast<double>(x) - m.startX, dy = static_cast<double>(y) - m.startY;
    // A speed of 0 or less has no sensible step count: arrive in the fewest.
    const double frames = speed > 0 ? std::sqrt(dx * dx + dy * dy) / speed + 1.0 : 0.0;
    // At a distance of 300 and speed 20 this gives 300 / 20 + 1 = 16 steps. At least 2 are needed,
    // since the steps divide the path and the linear phase ends two short of them.
    m.steps = frames < 2.0 ? 2 : frames > 1e6 ? 1000000 : static_cast<int>(frames);
    if (easeFrames < 0) easeFrames = 0;
    // Keeps the product below within an int: 10000 * 10001 is about 100 million.
    if (easeFrames > 10000) easeFrames = 10000;
    // The sum 1 + 2 + ... + n, used as the whole of the easing distance: 4 frames give 10.
    m.easeSum = easeFrames * (easeFrames + 1) / 2;
    m.easeRemaining = m.easeSum;
    m.easeFrames = easeFrames;
    m_Moves.push_back(m);
    return static_cast<int>(m_Moves.size());
}

void ZInput::StepMouseMove() {
    if (m_Moves.empty()) return;
    MouseMove& m = m_Moves.front();
    // First phase, in equal steps. Going from 0 to 300 in 16 steps it ends at step 14, at 300 * 14
    // / 16 = 262.
    if (m.step < m.steps - 2) {
        ++m.step;
        // 64-bit products: a far target times many steps must not overflow.
        PlaceCursor(static_cast<int>(m.startX + (int64_t{m.targetX} - m.startX) * m.step / m.steps),
                    static_cast<int>(m.startY + (int64_t{m.targetY} - m.startY) * m.step / m.steps));
    } else if (m.easeStep < m.easeFrames) {
        // Each frame takes off one less than the frame before: with 4 frames the remainder goes
        // 10, 6, 3, 1, 0. Continuing the example, the span is -600 / 16 = -37 and the cursor
        // passes 278, 289 and 297 before landing on 300. The sum is above 0 here because there is
        // at least one ease frame.
        m.easeRemaining += m.easeStep - m.easeFrames;
        const int64_t spanX = (int64_t{m.startX} - m.targetX) * 2 / m.steps;
        const int64_t spanY = (int64_t{m.startY} - m.targetY) * 2 / m.steps;
        PlaceCursor(static_cast<int>(m.targetX + spanX * m.easeRemaining / m.easeSum),
                    static_cast<int>(m.targetY + spanY * m.easeRemaining / m.easeSum));
        ++m.easeStep;
    } else {
        // No ease frames: the linear phase stops two steps short, so the
        // last step lands on the target itself.
        PlaceCursor(m.targetX, m.targetY);
        m_Moves.pop_front();
        // The reference m is gone after the pop, so the check below must not be reached.
        return;
    }
    // An eased move leaves the queue in the same poll as its last frame, so the next move starts
    // with the following poll. Moves without easing are removed in the branch above.
    if (m.step >= m.steps - 2 && m.easeStep >= m.easeFrames && m.easeFrames > 0) m_Moves.pop_front();
}

void ZInput::EnableCursorAutoHide() {
    // A repeated call must not hide a cursor whose countdown is still running.
    if (m_AutoHide) return;
    m_AutoHide = true;
    // 0 matches the hidden cursor, so the first movement shows it again.
    m_HideTimer = 0;
    ShowSystemCursor(false);
}

void ZInput::DisableCursorAutoHide() {
    if (!m_AutoHide) return;
    m_AutoHide = false;
    m_HideTimer = 0;
    // Back to what the script asked for, not always shown.
    ShowSystemCursor(scriptCursorVisible ? scriptCursorVisible() : true);
}
