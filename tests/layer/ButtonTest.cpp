#include <gtest/gtest.h>

#include <memory>
#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/ButtonDef.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/Platform.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"
#include "tests/layer/LayerTestUtil.h"

namespace sc = vld::scancode;

namespace {

// Every sound a control's buttons played, as (control's set, slot).
std::vector<int> g_Played;

class RecordingSounds : public ZButtonSoundSet {
public:
    void LoadDefinition(ZScriptFile&) override {}
    void Update() override { ++updates; }
    void Play(int slot) override { g_Played.push_back(slot); }
    int updates = 0;
};

std::unique_ptr<ZButtonSoundSet> MakeRecordingSounds() { return std::make_unique<RecordingSounds>(); }

ZScriptFile LineFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    ZScriptFile file;
    EXPECT_TRUE(file.LoadFromMemory("buttons.zbt", text));
    return file;
}

ZButtonDefList Buttons(const std::vector<std::pair<int, int>>& numberAndType) {
    ZButtonDefList list;
    for (auto [number, type] : numberAndType) {
        ZButtonDef b;
        b.m_Number = number;
        b.m_Type = type;
        list.push_back(b);
    }
    return list;
}

// Images 0..6 are the looks of the seven states (plain image numbers);
// animation 10 is a pressed look that plays for two frames, 11 one that never
// ends.
const std::vector<std::string> kAnimations = {":10", "@ADR 3, 0, 0", "@CWT 40", "@CED", ":11", "@ADR 3, 0, 0, 20",
                                              "@ALP"};

class ButtonTest : public CellTest {
protected:
    ButtonTest() {
        InstallLineCompiler();
        g_System.FrameRate.FrameDelta = 20;
        std::swap(g_Input, m_Input);
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        SetButtonSoundMaker(&MakeRecordingSounds);
        g_Played.clear();
        m_Cells.AddCgs(8, 0);
        for (int i = 0; i < 8; ++i) m_Cells.MakeSolidCg(i, 40, 20, 0xFF000000u | (i * 0x101010u), false);
        m_Anime = LineFile(kAnimations);
        m_Cells.SetAnimeFile(&m_Anime);
    }
    ~ButtonTest() override {
        std::swap(g_Input, m_Input);
        SetButtonSoundMaker(&MakeEffectSetButtonSounds);
        g_System.FrameRate.FrameDelta = m_SavedDelta;
    }

    // Buttons from definition lines, one per cell, input on.
    void Make(ZButtonDefList list, const std::vector<std::string>& keys) {
        ZScriptFile file = LineFile(keys);
        EXPECT_EQ(ZCellControl::LoadButtonDefinitions(file, list, m_Options), 0);
        m_Cells.SetButtonOption(m_Options);
        m_Cells.LoadButtonSounds(file);
        m_Cells.AddCells(static_cast<int>(list.size()), 0);
        for (size_t i = 0; i < list.size(); ++i) m_Cells.SetButton(static_cast<int>(i), &list[i]);
        EXPECT_EQ(m_Cells.ActivateButtons(true), 1);
    }
    void Frame() {
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        m_Cells.UpdateCells();
    }
    void MoveMouse(int x, int y) {
        m_Device.FeedMouseMove(x, y);
        Frame();
    }
    void Click(int button = vld::kMouseLeft) {
        m_Device.FeedMouseButton(button, true);
        m_Device.FeedMouseButton(button, false);
        Frame();
    }
    void Key(int code) {
        m_Device.FeedKey(code, true);
        m_Device.FeedKey(code, false);
        Frame();
    }
    int Decided() const { return m_Cells.ButtonState().m_Decided; }
    int Focus() const { return m_Cells.ButtonState().m_Hover; }
    int Look(int cell) const { return m_Cells.GetCellCgIndex(cell); }

    int m_SavedDelta = g_System.FrameRate.FrameDelta;
    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZInput> m_Input;  // the engine's while the test runs, then the test's
    ZCellControl m_Cells;
    ZScriptFile m_Anime;
    ZButtonOption m_Options;
};

// Two push buttons side by side at (100, 100) and (200, 100), 40 x 20 each.
const std::vector<std::string> kTwoButtons = {
    "#BPS = 1, 100, 100, 2, 200, 100", "#BAB = 1, 40, 20, 2, 40, 20",
    "#BSP = 1, 0, 1, 2, 10, 4, 5, 6, 2, 0, 1, 2, 10, 4, 5, 6", "#BSS = 1, 20, 21, 22, 23, 2, 30, 31, 32, 33",
};

TEST_F(ButtonTest, DefinitionKeysFillTheButtons) {
    ZButtonDefList list = Buttons({{4, 0}, {7, 1}});
    ZButtonOption options;
    ZScriptFile file = LineFile({
        "#BPS = 4, 10, 20", "#BAG = 7, 3", "#BNP = 4, 0, 1, 2, 3", "#BSP = 7, 6, 5, 4, 3, 2, 1, 0",
        "#BNS = 4, 8, 9", "#BDO = 7", "#BDD = 4", "#BDH = 7", "#BDR = -1, 4", "#BTR = 7, 2",
        "#BNF = 4, 7, 7, 7, 7", "#BNF = -1, 4, 7, 4, 7", "#BNE = 7, 1, 2, 3, 4, 5, 6, 7, 8", "#BDM = 4, -5, 6",
        "#BCP = 3, 99", "#BOP = 5",
    });
    EXPECT_EQ(ZCellControl::LoadButtonDefinitions(file, list, options), 0);
    const ZButtonDef& a = list[0];
    const ZButtonDef& b = list[1];
    EXPECT_EQ((std::pair{a.m_X, a.m_Y}), (std::pair{10, 20}));
    EXPECT_EQ(b.m_AreaKind, ZButtonDef::kAreaImageSize);
    EXPECT_EQ(b.m_AreaImage, 3);
    EXPECT_EQ(a.m_Anime, (std::array<int, 7>{0, 1, 2, 3, -1, -1, -1}));
    EXPECT_EQ(b.m_Anime, (std::array<int, 7>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(a.m_Sounds, (std::array<int, 4>{8, 9, -1, -1}));
    EXPECT_TRUE(b.m_On && !b.m_Shown && !a.m_Enabled && !a.m_Returns && b.m_Returns);
    EXPECT_EQ(b.m_ClipMode, 2);
    EXPECT_EQ(a.m_Neighbours, (std::array<int, 10>{-1, -1, 7, -1, 7, -1, 7, -1, 7, -1}));
    // Up, down, left, right, up-left, down-left, up-right, down-right.
    EXPECT_EQ(b.m_Neighbours, (std::array<int, 10>{-1, 6, 2, 8, 3, -1, 4, 5, 1, 7}));
    EXPECT_EQ(options.m_StartButtons, (std::array<int, 10>{-1, -1, 7, -1, 4, -1, 7, -1, 4, -1}));
    EXPECT_EQ(std::tuple(options.m_CancelOn, options.m_CancelSound, options.m_OutsideOn, options.m_OutsideSound),
              std::tuple(true, 3, true, 5));
    EXPECT_EQ(ZButtonDefList::FindButton(list, 7), 1);
    EXPECT_EQ(ZButtonDefList::FindButton(list, 5), -1);
    EXPECT_EQ(ZButtonDefList::FindButton(list, -1), -2);
}

TEST_F(ButtonTest, BadGroupsEndTheReading) {
    const struct {
        std::vector<std::string> lines;
        const char* message;  // the error line, or null for the group reader's own report
    } cases[] = {
        {{"#BPS = 4, 1, 1, 9, 2, 2", "#BDD = 4", "#BCP = 1"}, "#BPS"},
        {{"#BPS = 4, 1, 1", "#BDD = -1", "#BCP = 1"}, "#BDD"},
        {{"#BPS = 4, 1, 1, 4, 2", "#BDD = 4", "#BCP = 1"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        ZButtonDefList list = Buttons({{4, 0}});
        ZButtonOption options;
        ZScriptFile file = LineFile(c.lines);
        ScopedLogCapture log;
        CErrorLog::Clear();
        EXPECT_EQ(ZCellControl::LoadButtonDefinitions(file, list, options), 1);
        if (c.message)
            EXPECT_TRUE(log.Contains(JP("定義行") + c.message + JP(" の「ボタン番号」が不正な値です.")));
        else
            EXPECT_NE(CErrorLog::LastMessage(), "");
        // What came before stays; later keys are not read.
        EXPECT_EQ(list[0].m_X, 1);
        EXPECT_TRUE(list[0].m_Enabled);
        EXPECT_FALSE(options.m_CancelOn);
    }
}

TEST_F(ButtonTest, PushButtonDecidesWhenThePressedLookHasPlayed) {
    Make(Buttons({{1, 0}, {2, 0}}), kTwoButtons);
    MoveMouse(110, 105);
    EXPECT_EQ(Focus(), 1);
    EXPECT_EQ(Look(0), 2);
    EXPECT_EQ(g_Played, (std::vector<int>{20}));  // hover
    Click();
    // Press sound and pressed look in the frame of the click.
    EXPECT_EQ(g_Played, (std::vector<int>{20, 21}));
    EXPECT_EQ(Look(0), 3);
    EXPECT_TRUE(m_Cells.IsAnimeRunning(0));
    EXPECT_EQ(m_Cells.PressedButton(), 1);
    Frame();
    Frame();  // the look's last line runs
    EXPECT_EQ(Decided(), -1);
    Frame();
    EXPECT_EQ(Decided(), 1);
    EXPECT_EQ(Look(0), 2);  // back to the hover look
    Frame();
    EXPECT_EQ(Decided(), -1);
}

TEST_F(ButtonTest, NeverEndingPressKeepsTheControlWaiting) {
    std::vector<std::string> keys = kTwoButtons;
    keys[2] = "#BNP = 1, 0, 1, 2, 11, 2, 0, 1, 2, 10";
    Make(Buttons({{1, 0}, {2, 0}}), keys);
    MoveMouse(110, 105);
    Click();
    MoveMouse(210, 105);
    Click();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Decided(), -1);
    EXPECT_EQ(Focus(), 1);
    EXPECT_FALSE(m_Cells.GetButton(2)->m_Pressed);
    EXPECT_EQ(g_Played, (std::vector<int>{20, 21}));
}

TEST_F(ButtonTest, CheckRadioAndNoReturn) {
    // Button 1 check, 2 and 3 radio of group 5, 4 a push button that does not return.
    Make(Buttons({{1, 1}, {2, 2}, {3, 2}, {4, 0}}),
          {"#BPS = 1, 0, 0, 2, 100, 0, 3, 200, 0, 4, 300, 0", "#BAB = 1, 40, 20, 2, 40, 20, 3, 40, 20, 4, 40, 20",
           "#BSP = 1, 0, 1, 2, 3, 4, 5, 6", "#BSS = 1, 20, 21, 22, 23", "#BDR = 4"});
    for (auto& b : {m_Cells.GetButton(2), m_Cells.GetButton(3)}) b->m_Group = 5;
    const auto press = [this](int x) {
        MoveMouse(x + 5, 5);
        Click();
        std::vector<int> changed, decided;
        for (int i = 0; i < 2; ++i) {
            Frame();
            changed.push_back(m_Cells.ButtonState().m_Changed);
            decided.push_back(Decided());
        }
        return std::pair{changed, decided};
    };
    // The check button toggles when its press completes; changed lasts one update.
    EXPECT_EQ(press(0), (std::pair{std::vector<int>{1, -1}, std::vector<int>{-1, -1}}));
    EXPECT_TRUE(m_Cells.IsButtonOn(1));
    EXPECT_EQ(Look(0), 5);  // hover when on
    g_Played.clear();
    MoveMouse(300, 5);
    MoveMouse(5, 5);
    Click();
    EXPECT_EQ(g_Played, (std::vector<int>{22, 23}));  // the sounds of a button that is on
    Frame();
    EXPECT_FALSE(m_Cells.IsButtonOn(1));

    EXPECT_EQ(press(100), (std::pair{std::vector<int>{2, -1}, std::vector<int>{-1, -1}}));
    EXPECT_EQ(m_Cells.GetGroupOnButton(5), 2);
    // Pressed again it stays on and changes nothing.
    EXPECT_EQ(press(100).first, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(m_Cells.IsButtonOn(2));
    MoveMouse(205, 5);
    Click();
    Frame();
    EXPECT_EQ(m_Cells.GetGroupChangedButton(5), 3);
    EXPECT_EQ(m_Cells.GetGroupChangedButton(4), -1);
    EXPECT_FALSE(m_Cells.IsButtonOn(2));
    EXPECT_EQ(m_Cells.GetGroupOnButton(5), 3);
    EXPECT_EQ(m_Cells.GetGroupOnButton(0), 0);
    EXPECT_EQ(m_Cells.GetGroupOnButton(7), -1);

    // No return: the press plays, nothing is decided.
    EXPECT_EQ(press(300).second, (std::vector<int>{-1, -1}));
}

TEST_F(ButtonTest, FocusByKeysAndMouse) {
    // Buttons 1, 2, 3 in a column; 2 is disabled; start button for down is 1.
    Make(Buttons({{1, 0}, {2, 0}, {3, 0}}),
          {"#BPS = 1, 0, 0, 2, 0, 100, 3, 0, 200", "#BAB = 1, 40, 20, 2, 40, 20, 3, 40, 20",
           "#BNF = 1, 3, 2, -1, -1, 2, 1, 3, -1, -1, 3, 2, 1, -1, -1", "#BNF = -1, 3, 1, -1, -1", "#BDD = 2",
           "#BDM = 3, 7, 8"});
    m_Cells.SetOffset(10, 20);
    Frame();  // the first frame follows the mouse: nowhere
    EXPECT_EQ(Focus(), -1);
    Key(sc::Down);
    EXPECT_EQ(Focus(), 1);  // the start button for down
    Key(sc::Down);
    EXPECT_EQ(Focus(), 3);  // 2 is disabled: its own neighbour down is taken
    // The pointer is put on the button: position, mouse offset, layer offset.
    int x = 0, y = 0;
    g_Input->Poll();
    g_Input->GetMousePos(x, y);
    EXPECT_EQ((std::pair{x, y}), (std::pair{0 + 7 + 10, 200 + 8 + 20}));
    m_Cells.UpdateCells();
    EXPECT_EQ(Focus(), 3);

    // Keys move the focus away from the button under the mouse; the mouse
    // takes it back only by moving.
    MoveMouse(15, 25);
    EXPECT_EQ(Focus(), 1);
    Key(sc::Up);
    EXPECT_EQ(Focus(), 3);
    Frame();
    EXPECT_EQ(Focus(), 3);
    MoveMouse(16, 25);
    EXPECT_EQ(Focus(), 1);

    // A chain that only meets disabled buttons leaves the focus where it is.
    m_Cells.SetButtonNeighbours(1, 2, 2, -1, -1);
    m_Cells.SetButtonNeighbours(2, 2, 2, -1, -1);
    Key(sc::Down);
    EXPECT_EQ(Focus(), 1);
    // Switching input on again lets the focus follow the mouse at once.
    m_Cells.ActivateButtons(true);
    EXPECT_EQ(Focus(), -1);
    Frame();
    EXPECT_EQ(Focus(), 1);
}

TEST_F(ButtonTest, OutsideAndCancel) {
    const struct {
        std::vector<std::string> extra;
        int button;
        int x;  // 110 is on button 1
        int decided;
        std::vector<int> sounds;
    } cases[] = {
        {{}, vld::kMouseLeft, 300, -1, {}},
        {{"#BOP = 7"}, vld::kMouseLeft, 300, -3, {7}},
        {{}, vld::kMouseRight, 110, -1, {20}},
        {{"#BCP = 8"}, vld::kMouseRight, 110, -2, {20, 8}},
        {{"#BCP = 8"}, vld::kMouseRight, 300, -2, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.extra) + " at " + std::to_string(c.x));
        m_Cells.FreeCells();
        g_Played.clear();
        std::vector<std::string> keys = kTwoButtons;
        keys.insert(keys.end(), c.extra.begin(), c.extra.end());
        Make(Buttons({{1, 0}, {2, 0}}), keys);
        MoveMouse(c.x, 105);
        Click(c.button);
        EXPECT_EQ(Decided(), c.decided);
        EXPECT_EQ(g_Played, c.sounds);
        if (c.decided != -1) EXPECT_EQ(m_Cells.ButtonState().m_MouseX, c.x);
        Frame();
        EXPECT_EQ(Decided(), -1);
    }
}

TEST_F(ButtonTest, ShapeFromAnImage) {
    // Image 7: 4 x 2 with alpha 126 and 127 side by side; image 6 keyed.
    m_Cells.MakeSolidCg(7, 4, 2, 0x7E000000u, true);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) m_Cells.SetCgPixel(7, x, y, 0x7F123456u);
    m_Cells.MakeSolidCg(6, 3, 1, 0xFF00FF00u, false);
    m_Cells.SetCgPixel(6, 1, 0, 0x0000FF00u);  // the key's colour under another alpha
    m_Cells.SetCgKeyColor(6, 0x00FF00u);
    m_Cells.SetCgKeyEnabled(6, true);
    m_Cells.SetCgPixel(6, 2, 0, 0xFF000001u);
    Make(Buttons({{1, 0}, {2, 0}}), {"#BPS = 1, 100, 100, 2, 200, 100", "#BAR = 1, 7, 2, 6"});
    const ZButtonDef& a = *m_Cells.GetButton(1);
    EXPECT_EQ((std::pair{a.m_AreaWidth, a.m_AreaHeight}), (std::pair{4, 2}));
    EXPECT_EQ(a.m_Mask, (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(m_Cells.GetButton(2)->m_Mask, (std::vector<uint8_t>{0, 0, 1}));
    MoveMouse(101, 101);
    EXPECT_EQ(Focus(), -1);
    MoveMouse(102, 101);
    EXPECT_EQ(Focus(), 1);
    MoveMouse(104, 101);
    EXPECT_EQ(Focus(), -1);
    MoveMouse(202, 100);
    EXPECT_EQ(Focus(), 2);

    // Size only; an image without pixels leaves the box as it was.
    ZButtonDef sized;
    sized.m_Number = 9;
    sized.m_AreaKind = ZButtonDef::kAreaImageSize;
    sized.m_AreaImage = 7;
    m_Cells.AddCells(1, 0);
    m_Cells.SetButton(2, nullptr);
    m_Cells.SetButton(2, &sized);
    EXPECT_EQ((std::pair{m_Cells.GetButton(9)->m_AreaWidth, m_Cells.GetButton(9)->m_AreaHeight}), (std::pair{4, 2}));
    EXPECT_TRUE(m_Cells.GetButton(9)->m_Mask.empty());
    m_Cells.ClearCg(7);
    CErrorLog::Clear();
    m_Cells.ButtonMapSize(2, 7);
    EXPECT_EQ(CErrorLog::LastMessage(), JP("ZCellControl::ButtonMapSize() 不正なＣＧ番号"));
    m_Cells.ButtonMapRegion(2, 40);
    EXPECT_EQ(CErrorLog::LastMessage(), JP("ZCellControl::ButtonMapRegion() 不正なCG番号"));
    EXPECT_EQ(m_Cells.GetButton(9)->m_AreaWidth, 4);
}

TEST_F(ButtonTest, SetButtonRefusesBadCellsAndNumbers) {
    Make(Buttons({{1, 0}, {2, 0}}), kTwoButtons);
    ZButtonDef b;
    const struct {
        int cell, number;
        const char* message;
    } cases[] = {
        {-1, 5, "ZCellControl::SetButton() 不正な描画ハンドル番号"},
        {2, 5, "ZCellControl::SetButton() 不正な描画ハンドル番号"},
        {0, -1, "ZCellControl::SetButton() 不正なボタン番号"},
        {0, 2, "ZCellControl::SetButton() 重複したボタン番号を指定している"},
    };
    for (const auto& c : cases) {
        CErrorLog::Clear();
        b.m_Number = c.number;
        m_Cells.SetButton(c.cell, &b);
        EXPECT_EQ(CErrorLog::LastMessage(), vld::Utf8ToCp932(c.message));
    }
    EXPECT_EQ(m_Cells.FindButton(1), 0);
    EXPECT_EQ(m_Cells.CountButtons(), 2);
    // The same number on its own cell is a new definition.
    b.m_Number = 1;
    b.m_X = 300;
    m_Cells.SetButton(0, &b);
    EXPECT_EQ(m_Cells.GetButton(1)->m_X, 300);
    // Operations on numbers no cell has do nothing.
    m_Cells.SetButtonOn(42, true);
    m_Cells.EnableButton(42, false);
    EXPECT_FALSE(m_Cells.IsButtonOn(42));
    EXPECT_EQ(m_Cells.GetButton(42), nullptr);
    CErrorLog::Clear();
    m_Cells.SetHandleButton(42);
    EXPECT_EQ(CErrorLog::LastMessage(), JP("ZCellControl::SetHandleButton() 不正なボタン番号"));
    m_Cells.FreeButtons();
    EXPECT_EQ(m_Cells.CountButtons(), 0);
    EXPECT_EQ(m_Cells.ActivateButtons(true), 0);
}

TEST_F(ButtonTest, LooksFollowTheFlags) {
    Make(Buttons({{1, 1}, {2, 0}}),
          {"#BPS = 1, 100, 100, 2, 200, 100", "#BAB = 1, 40, 20, 2, 30, 10", "#BSP = 1, 0, 1, 2, 3, 4, 5, 6",
           "#BNP = 2, 0, -1, 2, 3", "#BTR = 2, 1"});
    // A look is an animation: the cell shows it from its next step.
    const auto look = [this](int cell) {
        m_Cells.AnimeStep(cell);
        return Look(cell);
    };
    EXPECT_EQ(look(0), 1);
    EXPECT_EQ(look(1), -1);  // no look for the normal state
    m_Cells.SetButtonOn(1, true);
    EXPECT_EQ(look(0), 4);
    m_Cells.EnableButton(1, false);
    EXPECT_EQ(look(0), 0);  // disabled, whether on or not
    m_Cells.ShowButton(1, false);
    EXPECT_EQ(look(0), -1);
    m_Cells.EnableButton(2, false);
    EXPECT_EQ(look(1), 0);
    // Clip mode 1 clips the cell to the box (layer coordinates).
    const ZCellInfo* info = m_Cells.GetCellInfo(1);
    EXPECT_TRUE(info->m_ClipOn);
    EXPECT_EQ(info->m_Clip, (VRect{200, 100, 230, 110}));
    m_Cells.SetButtonPos(2, 50, 60);
    EXPECT_EQ(m_Cells.GetAnimePlayer(1)->m_Frame.m_OffsetX, 50);
    // Input off: the buttons stay, the sounds are still stepped.
    EXPECT_EQ(m_Cells.ActivateButtons(false), 1);
    EXPECT_FALSE(m_Cells.AreButtonsActive());
    auto* sounds = static_cast<RecordingSounds*>(m_Cells.ButtonSounds());
    ASSERT_NE(sounds, nullptr);
    const int updates = sounds->updates;
    Frame();
    EXPECT_EQ(sounds->updates, updates + 1);
}

}  // namespace

namespace {

TEST_F(ButtonTest, DefaultSoundsComeFromTheSoundEffectSet) {
    SetButtonSoundMaker(&MakeEffectSetButtonSounds);
    ZCellControl cells;
    EXPECT_EQ(cells.ButtonSounds(), nullptr);
    ZScriptFile file = LineFile({"$SEF = \"missing.wav\""});
    ScopedLogCapture log;
    cells.LoadButtonSounds(file);
    ASSERT_NE(cells.ButtonSounds(), nullptr);
    // A missing sound file plays nothing and stops nothing.
    cells.ButtonSounds()->Play(0);
    cells.ButtonSounds()->Play(5);
    cells.UpdateCells();
}

}  // namespace
