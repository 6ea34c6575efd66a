// The button layer: the cells its #BFC list makes, the keys that end its
// reading, the wait for a choice and the picture animations.
#include "layer/ButtonLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/Platform.h"
#include "script/Compiler.h"
#include "tests/layer/ButtonInputUtil.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

class ButtonLayerTest : public CellTest {
protected:
    ButtonLayerTest() { InstallLineCompiler(); }
    ~ButtonLayerTest() override { m_Layer.reset(); }

    // Images 0..9 are 10 x 10 squares (an animation number without a label
    // shows the image of that number); the lines follow.
    ZLayerContent& Load(const std::vector<std::string>& lines) {
        static int serial = 0;
        const std::string name = ":hdbuttons" + std::to_string(++serial) + ".zbt";
        ZProxyFiles& table = ZProxyFiles::Instance();
        const int entry = table.FindOrAddProxyFile(name);
        table.AppendProxyLine(entry, "$CGF = \"<10*10:FFFFFF:255\"");
        table.AppendProxyLine(entry, "#DIV = 0, 0, 0, 0, 10, 10, 1, 10");
        for (const std::string& line : lines) table.AppendProxyLine(entry, line);
        m_Layer = std::make_unique<ZLayer>();
        m_Layer->LoadCurrent(name);
        EXPECT_EQ(m_Layer->CurrentKind(), kKindButtons);
        return m_Layer->Current();
    }
    ZCellControl& Cells() { return m_Layer->CurrentCells(); }
    const ZButtonDef* ButtonOf(int cell) {
        for (int n = 0; n < 100; ++n)
            if (Cells().FindButton(n) == cell) return Cells().GetButton(n);
        return nullptr;
    }
    void Frame() { m_Input.Frame(Cells()); }
    void ClickAt(int x, int y) { m_Input.ClickAt(Cells(), x, y); }

    ScopedButtonInput m_Input;
    std::unique_ptr<ZLayer> m_Layer;
};

// Buttons 3 and 7 at (0, 0) and (100, 0), 40 x 20, with a picture between.
const std::vector<std::string> kMenu = {
    "#BFC = 3, -1, 7", "#BMS = 7", "#BBP = 1, 5, 50, 60", "#BPS = 3, 0, 0, 7, 100, 0", "#BAB = 3, 40, 20, 7, 40, 20",
};

TEST_F(ButtonLayerTest, EachListEntryIsOneCellInOrder) {
    Load({"#BFC = 3, -1, 7, -1, 9", "#BMS = 9", "#BMG = 7, 4", "#BBP = 1, 5, 50, 60"});
    ASSERT_EQ(Cells().CellCount(), 5);
    const std::vector<int> expectedNumber = {3, -1, 7, -1, 9};
    const std::vector<int> expectedType = {ZButtonDef::kPush, -1, ZButtonDef::kRadio, -1, ZButtonDef::kCheck};
    for (int cell = 0; cell < 5; ++cell) {
        const ZButtonDef* b = ButtonOf(cell);
        SCOPED_TRACE(cell);
        if (expectedNumber[cell] < 0) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_Number, expectedNumber[cell]);
        EXPECT_EQ(b->m_Type, expectedType[cell]);
    }
    EXPECT_EQ(Cells().FindButton(7) >= 0 ? Cells().GetButton(7)->m_Group : -1, 4);
    // The picture with a #BBP entry plays its animation there; the other shows nothing.
    ASSERT_NE(Cells().GetAnimePlayer(1), nullptr);
    EXPECT_EQ(Cells().GetAnimeId(1), 5);
    EXPECT_TRUE(Cells().IsAnimeRunning(1));
    Frame();
    EXPECT_EQ(Cells().GetCellCgIndex(1), 5);
    EXPECT_EQ(Cells().GetCellInfo(1)->m_X, 50);
    EXPECT_EQ(Cells().GetCellInfo(1)->m_Y, 60);
    EXPECT_EQ(Cells().GetAnimePlayer(3), nullptr);
    EXPECT_EQ(Cells().GetCellCgIndex(3), -1);
}

TEST_F(ButtonLayerTest, AnErrorEndsTheReadingButWhatWasReadStays) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;  // UTF-8 part of the error line
        std::vector<int> buttons;  // button numbers, in cell order
        int cells;
        bool firstIsCheck;
        int unreadPicture = -1;  // a picture cell whose #BBP entry comes after the error
    };
    const std::vector<Case> cases = {
        {{"#BFC = 3, 4, 3, 5", "#BMS = 3"}, "同じ値 3 のボタン番号", {3, 4}, 2, false},
        {{"#BFC = 1, -2, 4"}, "不正な機能番号 -2", {1}, 1, false},
        {{"#BFC = 1, 2", "#BMS = 5, 1"}, "#BMS の「ボタン番号」が不正", {1, 2}, 2, false},
        {{"#BFC = 1, 2", "#BMS = 1", "#BMG = 9, 1", "#BBP = 0, 1, 0, 0"}, "#BMG の「ボタン番号」が不正", {1, 2}, 2, true},
        {{"#BFC = 1, -1", "#BBP = 0, 5, 0, 0"}, "ボタンの描画番号を指定", {1}, 2, false},
        {{"#BFC = 1, -1", "#BBP = 2, 5, 0, 0"}, "#BBP の「描画番号」が不正", {1}, 2, false},
        {{"#BFC = 1, -1", "#BBP = -1, 5, 0, 0"}, "#BBP の「描画番号」が不正", {1}, 2, false},
        // A pair cut short (reported by the line reader to the kit's log) ends the reading too.
        {{"#BFC = 1, 2, -1", "#BMG = 2, 4, 1", "#BBP = 2, 5, 0, 0"}, "#BMG の引数の個数が不正", {1, 2}, 3, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        ScopedLogCapture log;
        CErrorLog::Clear();
        Load(c.lines);
        const std::string message = vld::Utf8ToCp932(c.message);
        EXPECT_TRUE(log.Contains(message) || CErrorLog::LastMessage().find(message) != std::string::npos);
        if (c.unreadPicture >= 0) EXPECT_EQ(Cells().GetAnimeId(c.unreadPicture), -1);
        EXPECT_EQ(Cells().CellCount(), c.cells);
        EXPECT_EQ(Cells().CountButtons(), static_cast<int>(c.buttons.size()));
        for (size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(Cells().FindButton(c.buttons[i]), static_cast<int>(i));
        EXPECT_EQ(Cells().GetButton(c.buttons[0])->m_Type == ZButtonDef::kCheck, c.firstIsCheck);
    }
}

TEST_F(ButtonLayerTest, TheLayerIsBusyFromStartSelectUntilAButtonIsChosen) {
    ZLayerContent& layer = Load(kMenu);
    // Nobody waits on it yet: it must not hold the script.
    EXPECT_FALSE(layer.IsBusy());
    layer.StartSelect();
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_TRUE(layer.IsBusy());
    }
    EXPECT_EQ(layer.GetSelectedButton(), -1);
    ClickAt(10, 10);
    EXPECT_EQ(layer.GetSelectedButton(), 3);
    EXPECT_FALSE(layer.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 3);
    EXPECT_FALSE(Cells().AreButtonsActive());
    // The choice stays until input is switched on again.
    g_System.LastSelect = 0;
    Frame();
    EXPECT_FALSE(layer.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 3);
    layer.StartSelect();
    EXPECT_TRUE(layer.IsBusy());
    layer.StopSelect();
    EXPECT_FALSE(layer.IsBusy());

    // A check button changes its flag and the layer waits on.
    layer.StartSelect();
    ClickAt(110, 10);
    EXPECT_TRUE(layer.IsButtonOn(7));
    EXPECT_TRUE(layer.IsBusy());
}

TEST_F(ButtonLayerTest, ALayerOfPicturesOnlyIgnoresSelectAndNeverWaits) {
    ZLayerContent& layer = Load({"#BFC = -1, -1", "#BBP = 0, 2, 0, 0"});
    layer.StartSelect();
    EXPECT_FALSE(Cells().AreButtonsActive());
    EXPECT_FALSE(layer.IsBusy());
    layer.StopSelect();
    EXPECT_EQ(Cells().GetAnimeId(0), 2);
}

TEST_F(ButtonLayerTest, DrawAnimationsPlayOnPicturesOnly) {
    ZLayerContent& layer = Load(kMenu);
    struct Case {
        int cell;
        const char* message;  // UTF-8 part of the error line, or "" for none
    };
    for (const Case& c : {Case{-1, "描画番号が範囲外です.（描画番号：-1）"}, Case{3, "描画番号が範囲外です.（描画番号：3）"},
                          Case{0, "アニメ用でない描画番号"}, Case{1, ""}}) {
        SCOPED_TRACE(c.cell);
        ScopedLogCapture log;
        layer.PlayDrawAnime(c.cell, 8);
        if (*c.message) EXPECT_TRUE(log.Contains(vld::Utf8ToCp932(c.message)));
        else EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_EQ(Cells().GetAnimeId(1), 8);
    EXPECT_TRUE(Cells().IsAnimeRunning(1));
    Frame();
    EXPECT_EQ(Cells().GetCellInfo(1)->m_X, 50);  // at the picture's #BBP position
    EXPECT_NE(Cells().GetAnimeId(0), 8);
}

}  // namespace
