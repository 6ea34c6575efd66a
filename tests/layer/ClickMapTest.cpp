// The clickable map: region codes, the buttons and images cut from the map's
// regions, the keys that place and sound them, the errors that stop loading,
// and a click on a region's own pixels.
#include "layer/ClickMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "tests/layer/ButtonInputUtil.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

using layertest::Bmp;

constexpr uint32_t kCode52 = 0xC8641Eu;  // (200, 100, 30)
constexpr uint32_t kCode1 = 0x000040u;

// An 8 x 4 map: code 52 in two separate areas of the top rows (x 0..1 and
// 6..7), code 1 at x 3..4 of the bottom rows, the rest background.
uint32_t MapPixel(int x, int y) {
    if (y < 2 && (x < 2 || x >= 6)) return kCode52;
    if (y >= 2 && (x == 3 || x == 4)) return kCode1;
    return 0;
}
// A picture narrower than the map: 6 x 4, every pixel its own colour.
uint32_t PicturePixel(int x, int y) { return 0x100000u * static_cast<uint32_t>(x + 1) + 0x10u * static_cast<uint32_t>(y + 1); }

class ClickMapTest : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        m_Input = std::make_unique<ScopedButtonInput>();
        Put("map.bmp", Bmp(8, 4, MapPixel));
        Put("pic.bmp", Bmp(6, 4, PicturePixel));
        CErrorLog::Clear();
    }
    void TearDown() override {
        m_Layer.reset();
        m_Input.reset();
        LayerScreenTest::TearDown();
    }
    ZLayerContent& Load(const std::string& definition) {
        Put("m.zcm", definition);
        m_Layer = std::make_unique<ZLayer>();
        m_Layer->LoadReady("m.zcm");
        EXPECT_EQ(m_Layer->ReadyKind(), kKindClickMap);
        return m_Layer->Ready();
    }
    ZCellControl& Cells() { return m_Layer->OtherCells(); }
    void ClickAt(int x, int y) { m_Input->ClickAt(Cells(), x, y); }

    std::unique_ptr<ScopedButtonInput> m_Input;
    std::unique_ptr<ZLayer> m_Layer;
};

TEST(ClickMapCode, TopTwoBitsOfEachColour) {
    struct Case {
        uint32_t pixel;
        int code;
    };
    for (const Case& c : {Case{0xFFC8641Eu, 52}, Case{0, 0}, Case{0x00FFFFFFu, 63}, Case{0x00400000u, 16},
                          Case{0x003F3F3Fu, 0}, Case{0x00004000u, 4}})
        EXPECT_EQ(ZZcmFile::RegionCode(c.pixel), c.code) << std::hex << c.pixel;
}

TEST_F(ClickMapTest, EachRegionIsOneButtonCutFromThePicture) {
    Load("$CMG = \"map.bmp\", \"pic.bmp\"\r\n");
    ZCellControl& cells = Cells();
    EXPECT_EQ(cells.CgCount(), 64);
    EXPECT_EQ(cells.CellCount(), 64);
    EXPECT_EQ(cells.CountButtons(), 2);
    EXPECT_EQ(cells.FindButton(52), 52);
    EXPECT_EQ(cells.FindButton(1), 1);

    // Both areas of code 52 form one box spanning them.
    const ZButtonDef* b = cells.GetButton(52);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_X, 0);
    EXPECT_EQ(b->m_Y, 0);
    EXPECT_EQ(b->m_AreaWidth, 8);
    EXPECT_EQ(b->m_AreaHeight, 2);
    EXPECT_EQ(b->m_Mask, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(b->m_Anime[1], -1);  // nothing shows until hovered
    EXPECT_EQ(b->m_Anime[2], 52);
    EXPECT_EQ(b->m_Anime[3], 52);
    EXPECT_EQ(b->m_Sounds[0], 0);  // without #CMO: sound entry 0
    EXPECT_EQ(b->m_Sounds[1], 0);
    // The box's centre (4, 1) is background: the region's last pixel instead.
    EXPECT_EQ(b->m_MouseX, 7);
    EXPECT_EQ(b->m_MouseY, 1);
    // Keypad links in code order.
    EXPECT_EQ(b->m_Neighbours[8], 1);
    EXPECT_EQ(b->m_Neighbours[2], -1);
    EXPECT_EQ(cells.GetButton(1)->m_Neighbours[6], 52);
    EXPECT_EQ(cells.GetButton(1)->m_X, 3);
    EXPECT_EQ(cells.GetButton(1)->m_Y, 2);

    // The region's pixels come from the picture (made opaque); outside the
    // narrower picture, and off the region, the key colour (0).
    EXPECT_EQ(cells.GetCgPixel(52, 1, 1), 0xFF000000u | PicturePixel(1, 1));
    EXPECT_EQ(cells.GetCgPixel(52, 6, 0) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(cells.GetCgPixel(52, 3, 0) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(cells.GetCgPixel(1, 0, 0), 0xFF000000u | PicturePixel(3, 2));
    int w = 0, h = 0;
    cells.GetCgSize(1, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

TEST_F(ClickMapTest, OptionsPlaceAndSoundTheButtonsAndAllowCancel) {
    Load("$CMG = \"map.bmp\", \"pic.bmp\"\r\n#CMO = 5, 6, 2, 3, 0\r\n#CMC = 4\r\n");
    const ZButtonDef* b = Cells().GetButton(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_X, 8);
    EXPECT_EQ(b->m_Y, 8);
    EXPECT_EQ(b->m_Sounds[0], 2);
    EXPECT_EQ(b->m_Sounds[1], 3);
    EXPECT_EQ(b->m_Neighbours[6], -1);  // links off
    EXPECT_TRUE(Cells().ButtonOption().m_CancelOn);
    EXPECT_EQ(Cells().ButtonOption().m_CancelSound, 4);
}

TEST_F(ClickMapTest, AStopLeavesNoImagesAndNoButtons) {
    struct Case {
        std::string definition;
        std::string logged;  // UTF-8 part of a debug-window line, or ""
        std::string kitError;  // UTF-8 part of the kit's error log, or ""
    };
    const std::vector<Case> cases = {
        {"$CMG = \"map.bmp\"\r\n", "", "ZCMファイルの $CMG 行が定義されていないか"},
        {"#CMO = 1, 2\r\n", "", "ZCMファイルの $CMG 行"},
        {"$CMG = \"none.bmp\", \"pic.bmp\"\r\n", "クリッカブルマップ画像が見つかりません", ""},
        {"$CMG = \"map.bmp\", \"pic.bmp\"\r\n#CMO = 1, 2, 3\r\n", "", ""},
        {"$CMG = \":x:map.bmp\", \"pic.bmp\"\r\n", "画像の読み込みオプションに誤りがあります", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        CErrorLog::Clear();
        ScopedLogCapture log;
        Load(c.definition);
        EXPECT_EQ(Cells().CgCount(), 0);
        EXPECT_EQ(Cells().CountButtons(), 0);
        if (!c.logged.empty()) EXPECT_TRUE(log.Contains(vld::Utf8ToCp932(c.logged)));
        if (!c.kitError.empty())
            EXPECT_NE(CErrorLog::LastMessage().find(vld::Utf8ToCp932(c.kitError)), std::string::npos);
    }
}

TEST_F(ClickMapTest, OnlyARegionsOwnPixelsChooseIt) {
    ZLayerContent& layer = Load("$CMG = \"map.bmp\", \"pic.bmp\"\r\n");
    EXPECT_FALSE(layer.IsBusy());
    layer.StartSelect();
    ClickAt(3, 0);  // inside code 52's box, but background
    EXPECT_TRUE(layer.IsBusy());
    ClickAt(7, 1);
    EXPECT_FALSE(layer.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 52);
}

TEST_F(ClickMapTest, RegionsPastThePixelBoundAreLeftOut) {
    // Code 1's box is 2 x 2, code 52's 8 x 2: a bound of 10 keeps only code 1.
    const int64_t saved = ZZcmFile::SetMaxRegionPixels(10);
    ScopedLogCapture log;
    Load("$CMG = \"map.bmp\", \"pic.bmp\"\r\n");
    ZZcmFile::SetMaxRegionPixels(saved);
    EXPECT_EQ(Cells().CountButtons(), 1);
    EXPECT_EQ(Cells().FindButton(1), 1);
    EXPECT_TRUE(log.Contains(JP("クリッカブルマップの領域が大きすぎます.")));
}

}  // namespace
