#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "layer/LayerBase.h"
#include "platform/Encoding.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "tests/layer/LayerTestUtil.h"
#include "tests/text/TextTestUtil.h"
#include "text/MessageLog.h"
#include "text/ZtxFile.h"

namespace {

// Records what the window asks of animations and voices; everything else is
// the default service (clicks outside every button, the engine's layer manager).
struct WindowHooks : ZTextWindowHooks {
    void SetAnime(ZCellControl& cells, int32_t cell, int32_t id) override {
        animes.push_back(id);
        ZTextWindowHooks::SetAnime(cells, cell, id);
    }
    void PlayVoice(const std::string& file) override { voices.push_back(file); }
    bool IsVoicePlaying() override { return voicePlaying; }
    void HideSystemHideLayers() override {
        ++hides;
        ZTextWindowHooks::HideSystemHideLayers();
    }
    std::vector<int32_t> animes;
    std::vector<std::string> voices;
    bool voicePlaying = false;
    int hides = 0;
};

// Every letter is 20 x 20; lines are 20 high with no gap.
class ZtxFileTest : public ::testing::Test {
protected:
    ZtxFileTest() : m_Measurer(20, 20), m_SavedConfig(g_System.Config) {
        g_System.Config = ZGameConfig();
        g_System.Config.m_TextSpeed = 8;  // 16 ms a letter
        g_System.FrameRate.SetFrameTime(20);
        g_System.FrameRate.FrameDelta = 20;
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        SetTextHistory(&m_Log);
        g_MessageLog = &m_Log;
        SetTextWindowHooks(&m_Hooks);
        SetLastTextEventKind(ZTextEvent::kBuilt);
    }
    ~ZtxFileTest() override {
        m_Window.reset();
        SetTextWindowHooks(nullptr);
        g_MessageLog = nullptr;
        SetTextHistory(nullptr);
        g_Input.reset();
        g_System.Config = m_SavedConfig;
    }
    // A window of the definition lines (by default the text cell, the icon and a
    // 228 x 60 area at 10, 400 (ten letters a line, three lines) unless the lines say otherwise).
    void Load(std::vector<std::string> lines = {}) {
        if (lines.empty()) lines = {"#TFC = 1, 2", "#TXA = 10, 400, 228, 60", "$TDF = \"<FEED=0>\""};
        // The icons' pictures: images 0 and 1 (an animation number without a
        // label shows the image of that number).
        lines.insert(lines.begin(), {"$CGF = \"<8*8:FFFFFF:255\", \"<8*8:FF0000:255\"", "#ALL = 0, 0, 1, 1"});
        ZProxyFiles& table = ZProxyFiles::Instance();
        const int entry = table.FindOrAddProxyFile(":h13window.ztx");
        for (const std::string& line : lines) table.AppendProxyLine(entry, vld::Utf8ToCp932(line));
        m_Window = std::make_unique<ZZtxFile>();
        m_Window->SetCellControl(&m_Cells);
        m_Window->Load(":h13window.ztx");
    }
    void Give(const std::string& utf8, bool read = false) { m_Window->SetText(vld::Utf8ToCp932(utf8), read); }
    void Say(const std::string& utf8, bool read = false) {
        Give(utf8, read);
        m_Window->StartSelect();
    }
    // One frame as the layer runs it: the content, then the cells and buttons.
    void Frame() {
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        m_Window->Update();
        m_Cells.UpdateCells();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void ClickAt(int x, int y) {
        m_Device.FeedMouseMove(x, y);
        Frame();
        Click();
    }
    void Click(int button = vld::kMouseLeft) {
        m_Device.FeedMouseButton(button, true);
        m_Device.FeedMouseButton(button, false);
        Frame();
    }
    // A wheel notch, then frames until the window waits again.
    void Wheel(int notches) {
        m_Device.FeedWheel(notches);
        Frame();
        Frame();  // the wheel's value goes back to 0
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 10 && State() == 0; ++i) Frame();
    }
    int State() const { return m_Window->State().m_DisplayState; }
    // Letter cells: every cell but the window's own.
    int Letters() const { return m_Cells.CellCount() - static_cast<int>(m_Window->Roles().size()); }
    // The letters shown, as UTF-8, in cell order.
    std::string Shown() const {
        std::string out;
        for (int i = 0; i < m_Cells.CellCount(); ++i)
            if (const ZCell* cg = m_Cells.GetCellCg(i); cg && cg->m_IsText) out += vld::Cp932ToUtf8(cg->m_TextStyle.m_Text);
        return out;
    }
    int LastAnime() const { return m_Hooks.animes.empty() ? -99 : m_Hooks.animes.back(); }

    ScopedCellScreen m_Screen;
    FixedMeasurer m_Measurer;
    ZGameConfig m_SavedConfig;
    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    ZMessageLog m_Log;
    WindowHooks m_Hooks;
    ZCellControl m_Cells;
    std::unique_ptr<ZZtxFile> m_Window;
};

const std::string kTwenty = "あいうえおかきくけこさしすせそたちつてと";

}  // namespace

TEST_F(ZtxFileTest, LoadMapsRolesToCellsAndButtons) {
    Load({"#TFC = 0, 1, 2, 11, 100, 101, 200, 33", "#TXA = 0, 0, 400, 100"});
    EXPECT_EQ(m_Cells.CellCount(), 8);
    EXPECT_EQ(m_Window->State().m_TextCell, m_Cells.GetCellId(1));
    EXPECT_EQ(m_Window->State().m_IconCell, m_Cells.GetCellId(2));
    ASSERT_EQ(m_Window->Buttons().size(), 4u);
    EXPECT_EQ(m_Window->Buttons()[0].m_Number, 11);
    EXPECT_EQ(m_Window->Buttons()[3].m_Number, 33);
    EXPECT_TRUE(m_Window->Buttons()[3].m_Check);
    EXPECT_FALSE(m_Window->IsBusy());
    // Letters go just before the text cell: after the frame, below the icon.
    Say("あい");
    Frame();
    Frame();
    EXPECT_EQ(m_Cells.CellCount(), 10);
    EXPECT_TRUE(m_Cells.GetCellCg(1) && m_Cells.GetCellCg(1)->m_IsText);
    EXPECT_TRUE(m_Cells.GetCellCg(2) && m_Cells.GetCellCg(2)->m_IsText);
    EXPECT_EQ(m_Cells.FindCellById(m_Window->State().m_TextCell), 3);
}

TEST(ZtxFileButtons, FunctionButtonsOncePerRoleInDrawOrder) {
    std::vector<ZWindowButton> buttons = {{5, false}};
    ZZtxFile::BuildFunctionButtons(buttons, {0, 1, 2, 5, 37, 22, 11, 22, 150, 199, 200, 9, 23, 33, 10});
    std::string got;
    for (const ZWindowButton& b : buttons) got += std::to_string(b.m_Number) + (b.m_Check ? "c " : "p ");
    EXPECT_EQ(got, "37p 22c 11p 150p 199p 23c 33c 10p ");
}

TEST_F(ZtxFileTest, TypingRates) {
    struct Case {
        const char* name;
        int textSpeed;
        std::string tags;
        std::vector<int> letters;  // after each frame
    } cases[] = {
        // Text speed 8: 16 ms a letter, 20 / 16 = one a 20 ms frame.
        {"speed 8", 8, "", {1, 2, 3, 4, 5, 6}},
        // The first frame still runs at the setting; then SPEED 5: four a frame.
        {"SPEED 5", 8, "<SPEED=5>", {1, 5, 9, 13, 17, 20}},
        // SPEED 100: one letter, then a timed wait of 80 ms: one every 5 frames.
        {"SPEED 100", 8, "<SPEED=100>", {1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4}},
        {"speed 0", 0, "", {20}},
        {"SPEED 0", 8, "<SPEED=0>", {1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
        Load({"#TFC = 1", "#TXA = 0, 0, 640, 100"});
        g_System.Config.m_TextSpeed = c.textSpeed;
        Say(c.tags + kTwenty + "#");
        std::vector<int> got;
        for (std::size_t i = 0; i < c.letters.size(); ++i) {
            Frame();
            got.push_back(Letters());
        }
        EXPECT_EQ(got, c.letters);
    }
}

TEST_F(ZtxFileTest, TheRestUpToTheNextWaitInOneFrame) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string tags;
        bool read;
        bool click;
        int stateAfterNextFrame;
    } cases[] = {
        {"skip key", [this] { m_Device.FeedKey(vld::scancode::LCtrl, true); }, "", false, false, 0},
        {"fast forward", [] { g_System.Config.FastForward = true; }, "", false, false, 0},
        {"read skip", [] { g_System.Config.SkipRead = true; }, "", true, false, 0},
        {"click skip 1", [] {}, "<CLICKSKIPMODE=1>", false, true, 2},
        {"click skip 2 passes the wait too", [] {}, "<CLICKSKIPMODE=2>", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
        g_System.Config = ZGameConfig();
        g_System.Config.m_TextSpeed = 8;
        m_Device.FeedKey(vld::scancode::LCtrl, false);
        Load({"#TFC = 1", "#TXA = 0, 0, 640, 100"});
        Say(c.tags + "あいうえお\\かきくけこ", c.read);
        c.setUp();
        if (c.click) Click();
        else Frame();
        EXPECT_EQ(Letters(), 5);
        EXPECT_EQ(State(), 2);
        Frame();
        EXPECT_EQ(State(), c.stateAfterNextFrame);
    }
    // Read skip stops at a click, which also switches it off.
    EXPECT_FALSE(g_System.Config.SkipRead);
}

TEST_F(ZtxFileTest, HowATextEndsDecidesTheWait) {
    Load();
    // '#': a page wait with the page icon; the click clears the page.
    Say("あい#");
    Frames(3);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(LastAnime(), 1);
    Click();
    EXPECT_EQ(Letters(), 0);
    EXPECT_EQ(LastAnime(), -1);
    Frames(2);
    EXPECT_EQ(State(), -1);
    EXPECT_EQ(m_Window->State().m_LineCount, 0);
    // A backslash: a click wait with the click icon; the next text starts on a new line.
    Say("うえ\\");
    Frames(3);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(LastAnime(), 0);
    Click();
    Frame();
    EXPECT_EQ(State(), -1);
    EXPECT_EQ(m_Window->State().m_Y, 20);
    // Neither: idle at once, and the next text continues on the next line.
    Say("お");
    Frames(2);
    EXPECT_EQ(State(), -1);
    EXPECT_EQ(m_Window->State().m_Y, 40);
    Say("か");
    Frames(2);
    EXPECT_EQ(m_Cells.GetCellInfo(Letters() - 1)->m_Y, 400 + 40);
    EXPECT_EQ(Shown(), "うえおか");
}

TEST_F(ZtxFileTest, AutoModeWaitsEightTimesTheSettingPerLetter) {
    struct Case {
        std::string text;
        int frames;  // the last frame still waiting
    } cases[] = {
        {kTwenty + "#", 64},  // 20 x 64 = 1280 ms
        {"あいうえお#", 25},  // 5 x 64 = 320 ms: at least 500 ms
        {"あいうえお\\", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
        Load({"#TFC = 1", "#TXA = 0, 0, 640, 100"});
        g_System.Config.m_TextSpeed = 0;
        g_System.Config.m_AutoWait = 8;
        g_System.Config.AutoMode = true;
        Say(c.text);
        Frame();
        ASSERT_GE(State(), 2);
        Frames(c.frames);
        EXPECT_GE(State(), 2);
        Frame();
        EXPECT_LT(State(), 2);
    }
}

TEST_F(ZtxFileTest, AutoModeWaitsForTheVoice) {
    Load({"#TFC = 1", "#TXA = 0, 0, 640, 100"});
    g_System.Config.m_TextSpeed = 0;
    g_System.Config.m_AutoWait = 8;
    g_System.Config.AutoMode = true;
    Say("<V=\"voice01.ogg\">あいうえお#");
    Frame();  // the voice mark
    Frame();
    EXPECT_EQ(m_Hooks.voices, std::vector<std::string>{"voice01.ogg"});
    m_Hooks.voicePlaying = true;
    Frames(40);
    EXPECT_EQ(State(), 3);
    m_Hooks.voicePlaying = false;
    Frame();
    EXPECT_EQ(State(), 0);
}

TEST_F(ZtxFileTest, LineOverModeOnePausesThenScrolls) {
    // Three lines of ten letters fill the 60 px area; the fourth line does not fit.
    Load();
    Say("<LINEOVERMODE=1>" + kTwenty + "あいうえおかきくけこさしすせそ#");
    for (int i = 0; i < 100 && State() == 0; ++i) Frame();
    EXPECT_EQ(Letters(), 30);
    // A pause of (50 - 16) x 30 = 1020 ms, then the scroll.
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(m_Window->State().m_Counter, 1020);
    EXPECT_EQ(m_Window->State().m_AfterWait, 2);
    Frames(50);
    EXPECT_EQ(State(), 1);
    Frame();
    EXPECT_EQ(State(), 4);
    Frame();  // scroll speed 10: 2 px a frame
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_Y, 400 - 2);
    EXPECT_EQ(m_Cells.GetCellInfo(29)->m_Y, 400 + 40 - 2);
    Frames(9);
    EXPECT_EQ(State(), 0);  // 20 px up: the fourth line fits
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_Y, 400 - 20);
    Frames(10);
    EXPECT_EQ(Letters(), 35);
    EXPECT_EQ(m_Cells.GetCellInfo(34)->m_Y, 400 + 40);
    // The letters stay clipped to the area.
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_Clip.top, 400);
}

TEST_F(ZtxFileTest, ScrollSpeeds) {
    struct Case {
        int speed;
        std::vector<int> moved;  // pixels moved after each frame
    } cases[] = {
        {10, {2, 4, 6, 8}},
        {40, {1, 1, 2, 2, 3}},  // 1 px, then a 20 ms wait
        {20, {1, 2, 3}},
        {0, {20}},              // clamped to 1 ms a pixel
        {-5, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
        Load();
        // A letter delay of 50 ms or more scrolls at once.
        g_System.Config.FastForward = true;
        Say("<LINEOVERMODE=1><SCROLLSPEED=" + std::to_string(c.speed) + "><SPEED=60>" + kTwenty + kTwenty + "#");
        for (int i = 0; i < 10 && State() != 4; ++i) Frame();
        g_System.Config.FastForward = false;
        ASSERT_EQ(State(), 4);
        const int top = m_Cells.GetCellInfo(0)->m_Y;
        std::vector<int> got;
        for (std::size_t i = 0; i < c.moved.size(); ++i) {
            Frame();
            got.push_back(top - m_Cells.GetCellInfo(0)->m_Y);
        }
        EXPECT_EQ(got, c.moved);
    }
}

TEST_F(ZtxFileTest, RightClickDuringAWaitHidesTheHideableLayers) {
    ZLayerBase layers;
    ZLayerBase* saved = g_LayerBase;
    g_LayerBase = &layers;
    ZLayer* hideable = layers.GetLayer(2);
    ASSERT_NE(hideable, nullptr);
    layers.m_SystemHideLayer = {2};
    Load();
    Say("あい\\");
    Frames(3);
    ASSERT_EQ(State(), 2);
    ASSERT_TRUE(hideable->IsVisible());
    Click(vld::kMouseRight);
    EXPECT_EQ(m_Hooks.hides, 1);
    EXPECT_FALSE(hideable->IsVisible());
    EXPECT_EQ(layers.GetState(), ZLayerBase::kClickWait);
    EXPECT_EQ(State(), 2);  // the right click does not advance
    g_LayerBase = saved;
}

TEST_F(ZtxFileTest, ATextGivenBeforeTheLastOneEndedFollowsInOrder) {
    Load();
    ScopedLogCapture log;
    const bool warnings = IsLogShowWarning();
    SetLogShowWarning(true);
    Give("あい");
    Give("うえ");
    SetLogShowWarning(warnings);
    EXPECT_EQ(log.Lines().size(), 1u);
    m_Window->StartSelect();
    Frames(8);
    EXPECT_EQ(Shown(), "あいうえ");
    EXPECT_EQ(State(), -1);
    EXPECT_EQ(m_Log.PageCount(), 3);
}

TEST_F(ZtxFileTest, BrowsingTheHistory) {
    Load();
    g_System.Config.m_TextSpeed = 0;
    for (const char* text : {"あ\\", "い\\", "う\\"}) {
        Say(text);
        Frame();
        ASSERT_EQ(State(), 2);
        if (std::string(text) != "う\\") {
            Click();
            Frame();
        }
    }
    EXPECT_EQ(m_Log.Newest(), 3);
    // Wheel up: the page before the newest at once, in the history colour.
    Wheel(-1);
    EXPECT_TRUE(m_Log.IsBrowsing());
    EXPECT_EQ(Shown(), "い");
    EXPECT_EQ(m_Cells.GetCellCg(0)->m_TextStyle.m_Colour, 0x00ADDEFFu);
    EXPECT_EQ(State(), 3);  // every history page waits at its end
    Wheel(-1);
    EXPECT_EQ(Shown(), "あ");
    // Wheel down: the next page; from the page before the newest, the newest again.
    Wheel(1);
    EXPECT_EQ(Shown(), "い");
    Wheel(1);
    EXPECT_FALSE(m_Log.IsBrowsing());
    EXPECT_EQ(Shown(), "う");
    EXPECT_EQ(m_Cells.GetCellCg(0)->m_TextStyle.m_Colour, 0x00FFFFFFu);
    EXPECT_EQ(State(), 2);
    // A right click while browsing leaves the history: the newest page from its start.
    Wheel(-1);
    Wheel(-1);
    EXPECT_EQ(Shown(), "あ");
    Click(vld::kMouseRight);
    EXPECT_FALSE(m_Log.IsBrowsing());
    EXPECT_EQ(m_Hooks.hides, 0);
    Settle();
    EXPECT_EQ(Shown(), "う");
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(m_Log.Newest(), 3);  // browsing pushes nothing
}

TEST_F(ZtxFileTest, FunctionAndChoiceButtons) {
    Load({"#TFC = 1, 2, 37, 100, 101", "#TXA = 10, 400, 228, 60", "$TDF = \"<FEED=0>\"", "#BPS = 37, 500, 10",
          "#BAB = 37, 40, 20"});
    ASSERT_EQ(m_Cells.FindButton(37), 2);
    Say("あい#");
    Settle();
    ASSERT_EQ(State(), 3);
    // Button 37 turns auto mode on; a click on a button is no click outside.
    ClickAt(510, 15);
    Frames(2);
    EXPECT_TRUE(g_System.Config.AutoMode);
    EXPECT_EQ(State(), 3);
    g_System.Config.AutoMode = false;
    Frame();
    ClickAt(300, 100);  // outside every button: on (the window reads the buttons' decision a frame later)
    Frame();
    Settle();
    EXPECT_EQ(State(), -1);

    struct Case {
        const char* text;
        int state;
    } cases[] = {{"どちら？?はい?いいえ?", 5}, {"どちら？%はい%いいえ?", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Say(c.text);
        Settle();
        EXPECT_EQ(State(), c.state);
        ASSERT_EQ(m_Window->State().m_Choices.size(), 2u);
        const ZChoiceRect& second = m_Window->State().m_Choices[1];
        EXPECT_EQ(second.m_X, 10);
        EXPECT_EQ(second.m_Y, 440);
        EXPECT_EQ(second.m_Width, 228);
        EXPECT_EQ(second.m_Height, 20);
        EXPECT_EQ(second.m_Selectable, c.state == 5);
        // The second choice: the page is cleared and the text ends.
        // The press, then the decision, then the window reads it.
        ClickAt(20, 445);
        Frames(2);
        Settle();
        EXPECT_EQ(Letters(), 0);
        EXPECT_EQ(State(), -1);
        EXPECT_TRUE(m_Window->State().m_Choices.empty());
    }
}

TEST_F(ZtxFileTest, EmptyLinesAfterTheFirstAddNoLine) {
    struct Case {
        const char* text;
        int secondLineY;  // of the letter after the breaks
    } cases[] = {{"あ|い", 20}, {"あ||い", 20}, {"あ<BR><BR>い", 20}, {"あ<BR>い", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
        Load();
        g_System.Config.m_TextSpeed = 0;
        Say(c.text);
        Frames(6);
        ASSERT_EQ(Letters(), 2);
        EXPECT_EQ(m_Cells.GetCellInfo(1)->m_Y - m_Cells.GetCellInfo(0)->m_Y, c.secondLineY);
    }
}

TEST_F(ZtxFileTest, TimedWaitAndVoiceMarks) {
    Load();
    Say("あ<WAIT=100><V=\"v1.ogg\">い</V>う");
    Frame();  // あ
    Frame();  // the timed wait
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(m_Window->State().m_Counter, 100);
    Frames(4);
    EXPECT_EQ(State(), 1);
    Frame();
    EXPECT_EQ(State(), 0);
    Frame();  // the voice mark
    EXPECT_EQ(m_Hooks.voices, std::vector<std::string>{"v1.ogg"});
    EXPECT_TRUE(m_Window->State().m_VoiceOn);
    Frames(2);  // い, the end of the voice
    EXPECT_FALSE(m_Window->State().m_VoiceOn);
    Settle();
    EXPECT_EQ(Shown(), "あいう");
    EXPECT_EQ(State(), -1);
}

TEST_F(ZtxFileTest, ToggleButtonsFollowAndSetTheFlags) {
    Load({"#TFC = 1, 33, 22, 23", "#TXA = 10, 400, 228, 60", "#BPS = 33, 0, 0, 22, 100, 0, 23, 200, 0",
          "#BAB = 33, 40, 20, 22, 40, 20, 23, 40, 20"});
    ZCellControl& cells = m_Cells;
    // Loading matches the buttons to the flags: window mode is on.
    EXPECT_FALSE(cells.IsButtonOn(33));
    EXPECT_TRUE(cells.IsButtonOn(22));
    EXPECT_FALSE(cells.IsButtonOn(23));
    Say("あ\\");
    Settle();
    // A flag changed elsewhere (the menu) moves its button.
    g_System.Config.SkipRead = true;
    Frame();
    EXPECT_TRUE(cells.IsButtonOn(33));
    // A click on a check button carries its change out.
    ClickAt(10, 10);
    Frames(2);
    EXPECT_FALSE(g_System.Config.SkipRead);
    EXPECT_FALSE(cells.IsButtonOn(33));
    ClickAt(210, 10);
    Frames(2);
    EXPECT_TRUE(g_System.Config.FullScreenWanted);
    EXPECT_TRUE(cells.IsButtonOn(23));
    // The screen did not change: the button goes back to the mode in force.
    Frame();
    EXPECT_FALSE(cells.IsButtonOn(23));
    EXPECT_EQ(State(), 2);  // no click was outside the buttons
}

TEST_F(ZtxFileTest, WithoutAHistoryTheWheelLeavesTheWindowIdle) {
    SetTextHistory(nullptr);
    g_MessageLog = nullptr;
    Load();
    Say("あ\\");
    Settle();
    ASSERT_EQ(State(), 2);
    Wheel(-1);
    EXPECT_FALSE(m_Window->IsBusy());
    EXPECT_EQ(Letters(), 0);
}

TEST_F(ZtxFileTest, AWindowRemovedWhileBrowsingEndsTheBrowsing) {
    Load();
    g_System.Config.m_TextSpeed = 0;
    for (const char* text : {"あ#", "い#"}) {
        Say(text);
        Settle();
        Click();
        Settle();
    }
    Say("う#");
    Settle();
    Wheel(-1);
    ASSERT_TRUE(m_Log.IsBrowsing());
    m_Window.reset();
    EXPECT_FALSE(m_Log.IsBrowsing());
    // A window that never showed anything leaves another's browsing alone.
    m_Log.Back();
    ASSERT_TRUE(m_Log.IsBrowsing());
    ZZtxFile().SetCellControl(&m_Cells);
    EXPECT_TRUE(m_Log.IsBrowsing());
}

TEST_F(ZtxFileTest, StaticStringsDrawIntoTheirRoleCells) {
    Load({"#TFC = 0, 1, 201", "#TXA = 10, 400, 228, 60", "$STT = \"x\", \"なまえ\"", "#STP = 1, 30, 300"});
    EXPECT_EQ(Shown(), "なまえ");
    Say("あ");
    Frames(2);
    // In cell order: the text's letters stand before the text cell, the
    // string's before the cell of role 201 after it.
    EXPECT_EQ(Shown(), "あなまえ");
    // A page clear leaves the string.
    Say("い#");
    Settle();
    Click();
    EXPECT_EQ(Shown(), "なまえ");
}
