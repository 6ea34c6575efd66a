// A stage definition of the mini game on random bytes, in a folder with
// small valid pictures: the difficulty keys for every mode, then the whole
// stage load with its block size, position, tuning, music and next stage,
// and a few ball steps over what it built.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "blockgame/BlockGame.h"
#include "core/System.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzSetup.h"
#include "layer/Layer.h"
#include "platform/DebugWindow.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

using layertest::Zga;

void PutText(const std::string& rel, const std::string& bytes) {
    FuzzPut(rel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool host = [] {
        FuzzSmallScreen(64, 48);
        std::filesystem::create_directories(FuzzFolder() + "stage");
        PutText("stage/Back.jpg", layertest::Bmp(40, 20, [](int x, int y) { return uint32_t(x * 6 + y); }));
        PutText("stage/Block.zga", Zga(40, 20, [](int x, int y) { return uint32_t((x * 13 + y * 7) & 0xFF) << 24; }));
        PutText("stage/Racket.zga", Zga(8, 4, [](int, int) { return 0xFFFFFFFFu; }));
        PutText("stage/Ball.zga", Zga(4, 4, [](int, int) { return 0xFFFFFFFFu; }));
        return true;
    }();
    (void)host;
    FuzzPut("stage/Game.vld", data, size);
    g_System.SystemStr = "stage";
    ZBlockSDKGameObject game;
    bool easy = false, hard = false;
    game.CheckDifficulties(easy, hard);
    for (int mode : {100, 102, 103}) {
        g_System.SystemMode = mode;
        game.LoadDifficulty(mode != 103);
    }
    ZLayer layers[7];
    if (game.LoadStage(&layers[0], &layers[1], &layers[2], &layers[5], &layers[3], &layers[4], &layers[6], true)) {
        game.m_Tuning[ZBlockSDKGameObject::kSubSteps] = 20;
        for (int frame = 0; frame < 3; ++frame) {
            game.MoveBall();
            game.UpdateFades();
        }
    }
    g_System.SystemMode = 0;
    return 0;
}
