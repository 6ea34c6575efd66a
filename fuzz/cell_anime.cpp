// Cell animation scripts and button keys on random bytes: the file is read as
// a layer definition, its button keys become buttons, and a few dozen frames
// run the animations and the button input with clicks, moves and keys taken
// from the input. The first 16 bytes steer the frames, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Input.h"
#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/AnimePlayer.h"
#include "layer/ButtonDef.h"
#include "layer/CellControl.h"
#include "layer/DirtyTiles.h"
#include "platform/DebugWindow.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"

namespace {

constexpr size_t kSteer = 16;
constexpr int kCells = 6;
constexpr int kFrames = 40;

FuzzStage& Rig() {
    static FuzzStage& stage = [] () -> FuzzStage& {
        InstallLineCompiler();
        return FuzzStageOf(640, 480);
    }();
    return stage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStage& rig = Rig();
    uint8_t steer[kSteer] = {};
    for (size_t i = 0; i < kSteer && i < size; ++i) steer[i] = data[i];
    const std::string_view bytes =
        size > kSteer ? std::string_view(reinterpret_cast<const char*>(data) + kSteer, size - kSteer) : "";

    ZScriptFile file;
    file.LoadFromMemory("fuzz\\a.zbt", bytes);
    ZCellControl cells;
    cells.AddCgs(4, 0);
    for (int i = 0; i < 4; ++i) cells.MakeSolidCg(i, 8 + i * 8, 4 + i * 4, 0xFF102030u, (steer[0] >> i) & 1);
    cells.SetCgKeyEnabled(1, true);
    cells.SetCgKeyColor(1, 0x102030u);
    cells.SetAnimeFile(&file);
    cells.AddCells(kCells, 0);

    // Buttons 0..3 of mixed kinds on cells 0..3; the file's keys fill them.
    ZButtonDefList list;
    for (int n = 0; n < 4; ++n) {
        ZButtonDef b;
        b.m_Number = n;
        b.m_Type = (steer[1] >> (2 * n)) % 3;
        b.m_Group = steer[2] & 1;
        list.push_back(b);
    }
    ZButtonOption options;
    ZCellControl::LoadButtonDefinitions(file, list, options);
    cells.SetButtonOption(options);
    for (int n = 0; n < 4; ++n) cells.SetButton(n, &list[static_cast<size_t>(n)]);
    cells.ActivateButtons(true);

    g_System.FrameRate.FrameDelta = 1 + steer[3] % 60;
    for (int frame = 0; frame < kFrames; ++frame) {
        const uint8_t s = steer[4 + frame % 12];
        const int cell = 4 + (s & 1);
        const int id = static_cast<int>(s >> 3) - 4;
        switch ((s >> 1) & 3) {
            case 0: cells.QueueAnime(cell, id); break;
            case 1: cells.SetAnime(cell, id), cells.ResumeAnime(cell); break;
            case 2: (s & 0x80) ? cells.PauseAnime(cell) : cells.StopAnime(cell); break;
            default: cells.SetAnimePos(cell, s, -s); break;
        }
        rig.device.FeedMouseMove((s * 7) % 640, (s * 13) % 480);
        if (s & 0x10) rig.device.FeedMouseButton(vld::kMouseLeft, true), rig.device.FeedMouseButton(vld::kMouseLeft, false);
        if (s & 0x20) rig.device.FeedMouseButton(vld::kMouseRight, true), rig.device.FeedMouseButton(vld::kMouseRight, false);
        if (s & 0x40) {
            const int key = (s & 0x08) ? vld::scancode::Down : vld::scancode::Right;
            rig.device.FeedKey(key, true);
            rig.device.FeedKey(key, false);
        }
        rig.clock.AdvanceMs(20);
        g_Input->Poll();
        cells.UpdateCells();
        (void)cells.GetAnimeValue(cell);
        (void)cells.ButtonState();
        rig.tiles.Clear();
    }
    return 0;
}
