// The layers that wait for a choice, on random bytes: the first line picks
// the kind by its first byte (by its value mod 4: 1 a choice dialog, 3 a
// clickable map, else a button layer) and is the dialog's text; the rest is
// the definition (without picture keys, whose planes are the memory's limit,
// not the layer's; a map gets small solid planes sized by the first bytes). The layer
// then runs frames with mouse moves, clicks and keypad keys from the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Input.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/ButtonLayer.h"
#include "layer/CellControl.h"
#include "layer/ClickMap.h"
#include "layer/DirtyTiles.h"
#include "platform/DebugWindow.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "text/ChoiceDialog.h"

namespace {

class SmallMeasurer : public ZLetterMeasurer {
public:
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override {
        width = static_cast<int32_t>(style.m_Text.size() * 7 % 24);
        height = 12;
    }
};

std::unique_ptr<ZButtonSoundSet> MakeSilence() { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SmallMeasurer measurer;
    FuzzStage& stage = FuzzStageOf(160, 120);
    vld::InputDevice& device = stage.device;
    vld::FakeClock& clock = stage.clock;
    static const bool host = [] {
        SetLetterMeasurer(&measurer);
        SetButtonSoundMaker(&MakeSilence);
        return true;
    }();
    (void)host;
    const std::string_view bytes = FuzzBytes(data, size);
    const size_t eol = bytes.find('\n');
    const std::string text(bytes.substr(0, eol));
    const int kind = size > 0 ? data[0] % 4 : 0;
    const char* name = kind == 1 ? ":fuzz.zdg" : kind == 3 ? ":fuzz.zcm" : ":fuzz.zbt";
    ZProxyFiles& table = ZProxyFiles::Instance();
    const int entry = table.FindOrAddProxyFile(name);
    if (kind == 3) {
        const int side = size > 1 ? data[1] % 40 + 1 : 8;
        table.AppendProxyLineF(entry, "$CMG = \"<%d*%d:C8641E\", \"<%d*%d:%02X40%02X:%d\"", side, side, side / 2 + 1,
                               side, size > 2 ? data[2] : 0, size > 3 ? data[3] : 0, size > 4 ? data[4] : 255);
    }
    if (eol != std::string_view::npos) {
        std::string_view rest = bytes.substr(eol + 1);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string line(rest.substr(0, end));
            if (line.rfind("$C", 0) != 0) table.AppendProxyLine(entry, line);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }

    ZCellControl cells;
    std::unique_ptr<ZLayerContent> layer = kind == 1 ? MakeZdgFile() : kind == 3 ? MakeZcmFile() : MakeZbtFile();
    layer->SetCellControl(&cells);
    layer->Load(name);
    layer->SetText(text, false);
    for (int round = 0; round < 2; ++round) {
        layer->StartSelect();
        for (int frame = 0; frame < 60; ++frame) {
            const uint8_t b = size ? data[(static_cast<size_t>(frame) * 5 + round) % size] : 0;
            device.FeedMouseMove(b % 160, (b * 7) % 120);
            if (b % 3 == 0) {
                device.FeedMouseButton(vld::kMouseLeft, true);
                device.FeedMouseButton(vld::kMouseLeft, false);
            }
            if (b % 23 == 0) {
                device.FeedMouseButton(vld::kMouseRight, true);
                device.FeedMouseButton(vld::kMouseRight, false);
            }
            if (b % 7 == 0) device.FeedKey(vld::scancode::Down, true), device.FeedKey(vld::scancode::Down, false);
            clock.AdvanceMs(20);
            g_Input->Poll();
            cells.UpdateCells();
            layer->PlayDrawAnime(b % 8 - 1, b % 5);
            if (!layer->IsBusy()) break;
        }
    }
    return 0;
}
