// The message window on random bytes: the first line is the text given to
// it, the rest its .ztx definition (without picture keys, whose planes are
// the memory's limit, not the window's). The window then runs frames with
// clicks, wheel turns, the skip key, auto mode and history requests taken
// from the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Input.h"
#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/CellControl.h"
#include "layer/DirtyTiles.h"
#include "platform/DebugWindow.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "text/MessageLog.h"
#include "text/ZtxFile.h"

namespace {

// Small letters from their bytes, so no plane grows large.
class SmallMeasurer : public ZLetterMeasurer {
public:
    // Width stays within 0 to 23 and height within 1 to 20, so a letter may have no width but
    // always has a height. The text "A" sums to 65, giving 65 % 24 = 17 wide and 65 / 24 + 1 = 3
    // high.
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override {
        unsigned sum = 0;
        for (unsigned char c : style.m_Text) sum += c;
        width = static_cast<int32_t>(sum % 24);
        height = static_cast<int32_t>((sum / 24) % 20) + 1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SmallMeasurer measurer;
    static ZMessageLog history;
    FuzzStage& stage = FuzzStageOf(160, 120);
    vld::InputDevice& device = stage.device;
    vld::FakeClock& clock = stage.clock;
    // Runs on the first input only. The measurer and history it registers are static, so the
    // pointers stay valid for later inputs.
    static const bool host = [] {
        SetLetterMeasurer(&measurer);
        SetTextHistory(&history);
        g_MessageLog = &history;
        return true;
    }();
    (void)host;
    const std::string_view bytes = FuzzBytes(data, size);
    const size_t eol = bytes.find('\n');
    const std::string text(bytes.substr(0, eol));
    ZProxyFiles& table = ZProxyFiles::Instance();
    const int entry = table.FindOrAddProxyFile(":fuzz.ztx");
    if (eol != std::string_view::npos) {
        std::string_view rest = bytes.substr(eol + 1);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string line(rest.substr(0, end));
            if (line.rfind("$CG", 0) != 0) table.AppendProxyLine(entry, line);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }

    // History, settings and the last text event outlive a call, so they are reset to keep one
    // input's run from depending on the one before.
    history.Reset();
    g_System.Config = ZGameConfig();
    SetLastTextEventKind(ZTextEvent::kBuilt);
    // Declared outside the window's block, so the cells are still alive when the window that was
    // given their address is destroyed.
    ZCellControl cells;
    {
        ZZtxFile window;
        window.SetCellControl(&cells);
        window.Load(":fuzz.ztx");
        for (int round = 0; round < 3; ++round) {
            window.SetText(text, round == 1);
            window.StartSelect();
            for (int frame = 0; frame < 120; ++frame) {
                // Each round starts one byte further on and steps by seven, wrapping at the end:
                // with 10 bytes, frame 3 of round 1 reads index 22 % 10 = 2. Empty input gives 0,
                // which meets every divisibility test below.
                const uint8_t b = size ? data[(static_cast<size_t>(frame) * 7 + round) % size] : 0;
                if (b % 11 == 0) {
                    device.FeedMouseButton(vld::kMouseLeft, true);
                    device.FeedMouseButton(vld::kMouseLeft, false);
                }
                if (b % 29 == 0) {
                    device.FeedMouseButton(vld::kMouseRight, true);
                    device.FeedMouseButton(vld::kMouseRight, false);
                }
                if (b % 17 == 0) device.FeedWheel(b & 1 ? 1 : -1);
                device.FeedKey(vld::scancode::LCtrl, b % 13 == 0);
                g_System.Config.AutoMode = b % 5 == 0;
                g_System.Config.HistoryBackRequest = b % 31 == 0;
                clock.AdvanceMs(20);
                g_Input->Poll();
                window.Update();
                // Even an idle window gets frames 0 to 61, so clicks and keys are also tried on it
                // after its text is done.
                if (!window.IsBusy() && frame > 60) break;
            }
        }
    }
    // The last frame may have left the skip key down, and the device outlives this call.
    device.FeedKey(vld::scancode::LCtrl, false);
    return 0;
}
