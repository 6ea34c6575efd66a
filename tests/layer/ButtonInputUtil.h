// Fed input for the tests of layers that wait on their buttons: an engine
// input state over a test device and clock, silent button sounds, frames of
// one cell control, and a click at a place that plays out until it counts.
#pragma once
#include <memory>
#include <utility>

#include "core/Input.h"
#include "core/System.h"
#include "layer/ButtonDef.h"
#include "layer/CellControl.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"

class ScopedButtonInput {
public:
    ScopedButtonInput() {
        g_System.FrameRate.FrameDelta = 20;
        std::swap(g_Input, m_SavedInput);
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        SetButtonSoundMaker(&MakeSilence);
    }
    ~ScopedButtonInput() {
        std::swap(g_Input, m_SavedInput);
        SetButtonSoundMaker(&MakeEffectSetButtonSounds);
        g_System.LastSelect = m_SavedSelect;
    }
    ScopedButtonInput(const ScopedButtonInput&) = delete;
    ScopedButtonInput& operator=(const ScopedButtonInput&) = delete;

    void Frame(ZCellControl& cells) {
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        cells.UpdateCells();
    }
    // Move, press, and one more frame: a press counts once its look has played.
    void ClickAt(ZCellControl& cells, int x, int y) {
        m_Device.FeedMouseMove(x, y);
        Frame(cells);
        m_Device.FeedMouseButton(vld::kMouseLeft, true);
        m_Device.FeedMouseButton(vld::kMouseLeft, false);
        Frame(cells);
        Frame(cells);
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;

private:
    static std::unique_ptr<ZButtonSoundSet> MakeSilence() { return nullptr; }
    std::unique_ptr<ZInput> m_SavedInput;
    int m_SavedSelect = g_System.LastSelect;
};
