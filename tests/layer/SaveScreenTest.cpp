// The save/load screen: its definition keys and layout, the slot header, and
// the screen run by the layer manager on a small headless screen with fed
// mouse input: saving into slots, the confirmation, loading back.
#include "layer/SaveScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/SaveSlots.h"
#include "core/Serialize.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "platform/ErrorLog.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// A layout for an 80 x 60 screen: two pages of two slots side by side.
std::vector<std::string> Layout() {
    return {
        "$SVW=\"load.bmp\",\"save.bmp\",\"qload.bmp\",\"qsave.bmp\"",
        "#SVG=0,0,10,5, 10, 0, 2, 20,20,20, -1,-1",
        "#SVR=70,0,10,5, 20,20,20, -1,-1",
        "#SVL=0,10, 40,20, 2,1, 0",
        "#SVP=0,0,8,6",
        "#SVS=0,0,40,20, 20,20,-1,-1, 20,-1",
        "#SVF=0,0,4,30",
        "#SVN=0,0,20",
        "#SVD=0,8,2,30,20,20",
        "#SVT=1,2,3,4",
        "$SVX=\"\",\"\"",
        "#SVU=0,0,20",
        "#SVQ=40,20,20,1,2,4,30, 40,20,20,1,2,4,30, 40,20,20,0,0,0,0, 60,40,20,0,0,0,0",
        "#SVO=0,0,20,20,20,20,20,-1,-1,6, 0,0,20,20,20,20,20,-1,-1,6, 0,0,20,20,20,20,20,-1,-1,6, "
        "0,0,20,20,20,20,20,-1,-1,6",
        "#SVC=30,0,20,20,20,20,20,-1,-1,4, 30,0,20,20,20,20,20,-1,-1,4, 30,0,20,20,20,20,20,-1,-1,4, "
        "30,0,20,20,20,20,20,-1,-1,4",
        "#SVV=5,6,50,51",
        // Every look is a short animation without a picture; the fades end.
        ":20", "@CWT 20", "@CED", ":32", "@CWT 20", "@CED", ":50", "@CWT 40", "@CED", ":51", "@CWT 40", "@CED",
    };
}

ZZsvDefinition Read(const std::vector<std::string>& lines, std::string* failed = nullptr) {
    ZScriptFile file;
    EXPECT_TRUE(file.LoadFromMemory("dir/test.zsv", Lines(lines)));
    ZZsvDefinition def;
    const std::string key = ReadSaveScreenDefinition(file, def, 80, 60);
    if (failed) *failed = key;
    return def;
}

std::vector<std::string> With(std::vector<std::string> lines, const std::string& key, const std::string& line) {
    for (auto& l : lines)
        if (l.compare(0, key.size(), key) == 0) l = line;
    return lines;
}

class SaveScreenDefTest : public ::testing::Test {
protected:
    void SetUp() override { InstallLineCompiler(); }
};

TEST_F(SaveScreenDefTest, AnEmptyTitleStaysEmpty) {
    std::vector<std::string> lines = Layout();
    lines[0] = "$SVW=\"load.bmp\",\"save.bmp\",\"\",\"qsave.bmp\"";
    const ZZsvDefinition d = Read(lines);
    EXPECT_EQ(d.m_TitleFiles[2], "");
    EXPECT_EQ(d.m_TitleFiles[3], "dir/qsave.bmp");
}

TEST_F(SaveScreenDefTest, KeysBecomePlacesAndButtons) {
    std::string failed = "x";
    const ZZsvDefinition d = Read(Layout(), &failed);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(d.m_TitleFiles[1], "dir/save.bmp");
    ASSERT_EQ(d.m_PageButtons.size(), 2u);
    EXPECT_EQ(d.m_PageButtons[1].m_Number, 101);
    EXPECT_EQ(d.m_PageButtons[1].m_X, 10);
    EXPECT_EQ(d.m_PageButtons[1].m_Type, ZButtonDef::kRadio);
    EXPECT_EQ(d.m_PageButtons[1].m_Anime[0], 21);
    EXPECT_EQ(d.m_SlotOrigins, (std::vector<ZZsvPoint>{{0, 10}, {40, 10}}));
    ASSERT_EQ(d.m_SlotButtons.size(), 2u);
    EXPECT_EQ(d.m_SlotButtons[1].m_Number, 201);
    EXPECT_EQ(d.m_SlotButtons[1].m_MouseX, 20);
    // Every dialog button sits on the last (and here largest) box.
    EXPECT_EQ(d.m_Confirm[3].m_Left, 10);
    EXPECT_EQ(d.m_Confirm[3].m_Top, 10);
    EXPECT_EQ(d.m_Confirm[0].m_Left, 20);
    EXPECT_EQ(d.m_Confirm[0].m_DigitBase, 30);
    EXPECT_EQ(d.m_Confirm[2].m_DigitBase, -1);  // quick boxes show no digits
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(d.m_OkButtons[r].m_X, 10);
        EXPECT_EQ(d.m_CancelButtons[r].m_X, 40);
        EXPECT_EQ(d.m_OkButtons[r].m_Neighbours[6], 301);
        EXPECT_EQ(d.m_CancelButtons[r].m_Neighbours[4], 300);
    }
    EXPECT_EQ(d.m_LoadFadeAnime, 50);
    EXPECT_EQ(d.m_SaveFadeAnime, 51);
}

TEST_F(SaveScreenDefTest, SlotOriginsRowByRowOrColumnByColumn) {
    struct Case {
        const char* line;
        std::vector<ZZsvPoint> origins;
    } cases[] = {
        {"#SVL=5,7, 10,100, 2,3, 0", {{5, 7}, {15, 7}, {5, 107}, {15, 107}, {5, 207}, {15, 207}}},
        {"#SVL=5,7, 10,100, 2,3, 1", {{5, 7}, {5, 107}, {5, 207}, {15, 7}, {15, 107}, {15, 207}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ZZsvDefinition d = Read(With(Layout(), "#SVL", c.line));
        EXPECT_EQ(d.m_SlotOrigins, c.origins);
        EXPECT_EQ(d.m_SlotButtons.size(), 6u);
    }
}

TEST_F(SaveScreenDefTest, ErrorsEndTheReadingAndLaterKeysKeepTheirResetValues) {
    struct Case {
        const char* key;
        std::string line;
        const char* failed;
    } cases[] = {
        {"$SVX", "$SVX=\"only one\"", "$SVX"},
        {"$SVW", "$SVW=\"load.bmp\"", "$SVW"},
        {"#SVP", "#SVP=0,0,8", "#SVP"},
        // A page of more slots than the files S01..S98 hold.
        {"#SVL", "#SVL=0,0,1,1, 10,10, 0", "#SVL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CErrorLog::Clear();
        std::string failed;
        const ZZsvDefinition d = Read(With(Layout(), c.key, c.line), &failed);
        EXPECT_EQ(failed, c.failed);
        EXPECT_NE(CErrorLog::LastMessage().find(c.failed), std::string::npos);
        EXPECT_EQ(d.m_LoadFadeAnime, -1);
        EXPECT_EQ(d.m_OkButtons[0].m_Number, -1);
        EXPECT_LE(d.m_SlotsPerPage, ZZsvDefinition::kMaxSlots);
    }
}

// Ten pages of ten slots: 100 slots in all, more than the files S01..S98.
std::vector<std::string> TenByTen() {
    return With(With(With(Layout(), "#SVG", "#SVG=0,0,7,5, 7, 0, 10, 20,20,20, -1,-1"), "#SVL",
                     "#SVL=0,10, 16,20, 5,2, 0"),
                "#SVS", "#SVS=0,0,16,20, 20,20,-1,-1, 20,-1");
}

TEST_F(SaveScreenDefTest, MoreSlotsInAllThanFilesKeepsTheWholeLayout) {
    CErrorLog::Clear();
    std::string failed;
    const ZZsvDefinition d = Read(TenByTen(), &failed);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(CErrorLog::LastMessage(), "");
    EXPECT_EQ(d.m_PageCount, 10);
    EXPECT_EQ(d.m_SlotsPerPage, 10);
    EXPECT_EQ(d.m_SlotOrigins[9], (ZZsvPoint{64, 30}));
    // The keys after #SVL are read.
    EXPECT_EQ(d.m_SlotButtons.size(), 10u);
    EXPECT_EQ(d.m_EmptyAnime, 20);
    EXPECT_EQ(d.m_OkButtons[3].m_Number, 300);
    EXPECT_EQ(d.m_LoadFadeAnime, 50);
    EXPECT_EQ(d.m_SaveFadeAnime, 51);
}

TEST_F(SaveScreenDefTest, KeypadNeighbours) {
    ScopedCellScreen screen;
    // Three vertical pages, two columns and two rows of slots, row by row.
    const ZZsvDefinition d = Read(With(With(Layout(), "#SVG", "#SVG=0,0,10,5, 10, 1, 3, 20,20,20, -1,-1"), "#SVL",
                                       "#SVL=0,10, 20,20, 2,2, 0"));
    ZCellControl c;
    c.AddCells(8, 0);
    int cell = 0;
    c.SetButton(cell++, &d.m_ReturnButton);
    for (const auto& b : d.m_PageButtons) c.SetButton(cell++, &b);
    for (const auto& b : d.m_SlotButtons) c.SetButton(cell++, &b);
    SetupSaveScreenNavigation(c, d, 1);
    const auto n = [&c](int button, int dir) { return c.GetButton(button)->m_Neighbours[dir]; };
    struct Case {
        int button, dir, expected;
    } cases[] = {
        {100, 8, 0}, {102, 2, 0}, {101, 8, 100}, {101, 6, 200}, {0, 8, 102}, {0, 2, 100},
        {200, 4, 101}, {200, 6, 201}, {201, 6, 202}, {203, 6, 101}, {200, 8, -1}, {200, 2, 202}, {202, 8, 200},
    };
    for (const auto& k : cases) EXPECT_EQ(n(k.button, k.dir), k.expected) << k.button << " dir " << k.dir;
    EXPECT_TRUE(c.ButtonOption().m_CancelOn);
    EXPECT_EQ(c.ButtonOption().m_StartButtons[2], 101);
}

TEST(SaveSlotHeaderTest, WrittenAndReadBackAndDamageRefused) {
    ZZsvSlotHeader h;
    h.m_Year = 2026, h.m_Month = 12, h.m_Day = 19, h.m_Hour = 1, h.m_Minute = 2, h.m_Second = 3;
    h.m_ThumbWidth = 4, h.m_ThumbHeight = 3;
    h.m_Texts = {{1, 2, 2, 2}, {5, 6, 1, 3}};
    h.m_DataOffset = static_cast<uint32_t>(h.PixelEnd());
    EXPECT_EQ(h.m_DataOffset, 2048u + 4 * (12 + 4 + 3));
    std::vector<uint8_t> file(h.m_DataOffset, 0);
    h.Write(file.data());
    ZZsvSlotHeader back;
    ASSERT_TRUE(back.Read(file.data(), file.size()));
    EXPECT_EQ(back.m_Texts.size(), 2u);
    EXPECT_EQ(back.m_Texts[1].height, 3);
    EXPECT_EQ(back.m_Minute, 2);
    EXPECT_FALSE(back.DateAfter(h));

    const auto put = [](std::vector<uint8_t> f, std::size_t at, uint32_t w) {
        std::memcpy(f.data() + at, &w, 4);
        return f;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        {"cut inside the header", std::vector<uint8_t>(file.begin(), file.begin() + 1000)},
        {"cut inside the pixels", std::vector<uint8_t>(file.begin(), file.end() - 4)},
        {"too many texts", put(file, 36, 81)},
        {"negative text count", put(file, 36, 0xFFFFFFFF)},
        {"negative width", put(file, 28, 0xFFFFFFFF)},
        {"huge text image", put(file, 64 + 8, 0x7FFFFFFF)},
    };
    for (const auto& [what, bytes] : damaged) EXPECT_FALSE(back.Read(bytes.data(), bytes.size())) << what;

    ZZsvSlotHeader later = h;
    later.m_Second = 4;
    EXPECT_TRUE(later.DateAfter(h));
    later.m_Second = 0, later.m_Minute = 3;
    EXPECT_TRUE(later.DateAfter(h));
}

std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 19, t.tm_hour = 0, t.tm_min = 30, t.tm_sec = 5;
    return t;
}

class SaveScreenTest : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        InstallLineCompiler();
        m_SavedStem = g_System.Paths.m_SystemFileStem;
        m_SavedLatest = g_System.Config.m_SaveLatest;
        g_System.Paths.m_SystemFileStem = m_Dir + "game.";
        g_System.Config.m_SaveLatest = 0;
        g_System.FrameRate.FrameDelta = 20;
        g_System.SystemCaption = "saved";
        std::swap(g_Input, m_SavedInput);
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        ZZsvFile::SetClock(&FixedTime);
        for (const char* name : {"load.bmp", "save.bmp", "qload.bmp", "qsave.bmp"})
            Put(name, layertest::Bmp(4, 4, [](int, int) { return 0x00FF0000u; }));
        Put("Game.ZSV", Lines(Layout()));
        m_Base->LoadSystemLayer("Game.ZSV");
        ZSaveSlots::ResetSnapshot();
        ZSaveSlots::TakeSnapshot();
    }
    void TearDown() override {
        ZSaveSlots::ResetSnapshot();
        ZZsvFile::SetClock(nullptr);
        g_Input = std::move(m_SavedInput);
        g_System.Paths.m_SystemFileStem = m_SavedStem;
        g_System.Config.m_SaveLatest = m_SavedLatest;
        LayerScreenTest::TearDown();
    }
    ZZsvFile& Screen() {
        auto* screen = dynamic_cast<ZZsvFile*>(&m_Base->SystemLayer()->Current());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    void Frame() {
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        m_Base->UpdateFrame();
    }
    // Frames until the manager reaches the state (at most 60).
    bool FramesUntil(int state) {
        for (int i = 0; i < 60; ++i) {
            if (m_Base->GetState() == state) return true;
            Frame();
        }
        return m_Base->GetState() == state;
    }
    void ClickAt(int x, int y, int button = vld::kMouseLeft) {
        // The screen moves the pointer to its buttons over a few frames first.
        for (int i = 0; i < 10; ++i) Frame();
        m_Device.FeedMouseMove(x, y);
        Frame();
        m_Device.FeedMouseButton(button, true);
        m_Device.FeedMouseButton(button, false);
        // The press look plays, then the choice is decided and read.
        for (int i = 0; i < 4; ++i) Frame();
    }
    // Frames until the screen's state machine reaches the state.
    bool ScreenUntil(int state) {
        for (int i = 0; i < 60; ++i) {
            if (Screen().GetState() == state) return true;
            Frame();
        }
        return Screen().GetState() == state;
    }
    void Open(int request) {
        m_Base->ShowSystemLayer(request);
        ASSERT_TRUE(FramesUntil(ZLayerBase::kSystemLayerWait));
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZInput> m_SavedInput;
    std::string m_SavedStem;
    int m_SavedLatest = 0;
};

// Slot k's button: the slot origins are (0, 10) and (40, 10), 40 x 20.
constexpr int kSlotX[] = {20, 60};
constexpr int kSlotY = 20;
// OK and cancel on the last confirmation box (10, 10): at 10 and 40, 20 x 20.
constexpr int kOkX = 20, kCancelX = 50, kDialogY = 20;

TEST_F(SaveScreenTest, SavingIntoSlotsAndLoadingOneBack) {
    ASSERT_EQ(m_Base->SystemLayer()->CurrentKind(), kKindSaveScreen);
    g_System.SaveMessage[0] = "AB";
    g_System.SaveMessage[1] = "C";
    Open(1);
    EXPECT_EQ(g_System.Config.m_SaveLatest, -1);  // no save found
    EXPECT_EQ(Screen().Page(), 0);

    // An empty slot saves at once, without a question.
    ClickAt(kSlotX[1], kSlotY);
    EXPECT_EQ(Screen().GetState(), ZZsvFile::kFade);
    ASSERT_TRUE(ScreenUntil(ZZsvFile::kChoose));
    const std::string file = Get("game.S02");
    ASSERT_GE(file.size(), 2048u);
    ZZsvSlotHeader h;
    ASSERT_TRUE(h.Read(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(h.m_Year, 2026);
    EXPECT_EQ(h.m_Month, 12);
    EXPECT_EQ(h.m_Minute, 30);
    EXPECT_EQ(h.m_ThumbWidth, 8);
    EXPECT_EQ(h.m_ThumbHeight, 6);
    EXPECT_EQ(h.m_DataOffset, h.PixelEnd());
    // Each save text became letter-run images placed from its origin.
    ASSERT_GE(h.m_Texts.size(), 2u);
    EXPECT_GE(h.m_Texts.front().x, 1);
    EXPECT_GE(h.m_Texts.back().y, 4);
    EXPECT_GT(h.m_Texts[0].width, 0);
    // The saved game follows the images.
    ZSerialize game;
    EXPECT_TRUE(game.LoadFromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), -1));
    EXPECT_EQ(game.BlockCount(), ZSaveSlots::Snapshot().BlockCount());
    // The screen stays open with the new save shown as the latest.
    EXPECT_TRUE(Screen().IsBusy());
    EXPECT_EQ(g_System.Config.m_SaveLatest, 2);
    EXPECT_EQ(m_Base->SystemLayer()->CurrentCells().GetCellCgIndex(Screen().SlotCell(1)), Screen().ThumbCg(1));

    // A used slot asks first; cancel goes back to the list.
    ClickAt(kSlotX[1], kSlotY);
    EXPECT_EQ(Screen().GetState(), ZZsvFile::kConfirm);
    // The slot's number without a leading zero: no tens digit, units 30 + 2.
    ZCellControl& cells = m_Base->SystemLayer()->CurrentCells();
    EXPECT_EQ(cells.GetAnimeId(Screen().ConfirmCell() + 1), -1);
    EXPECT_EQ(cells.GetAnimeId(Screen().ConfirmCell() + 2), 32);
    ClickAt(kCancelX, kDialogY);
    ASSERT_TRUE(ScreenUntil(ZZsvFile::kChoose));
    EXPECT_TRUE(Screen().IsBusy());

    // A right click closes the screen.
    ClickAt(5, 55, vld::kMouseRight);
    EXPECT_FALSE(Screen().IsBusy());
    ASSERT_TRUE(FramesUntil(ZLayerBase::kIdle));

    // The load screen shows the slot, confirms, fades and loads it.
    g_System.SystemCaption = "changed";
    Open(0);
    EXPECT_EQ(g_System.Config.m_SaveLatest, 2);
    ClickAt(kSlotX[0], kSlotY);  // an empty slot on the load screen does nothing
    EXPECT_EQ(Screen().GetState(), ZZsvFile::kChoose);
    ClickAt(kSlotX[1], kSlotY);
    ASSERT_EQ(Screen().GetState(), ZZsvFile::kConfirm);
    EXPECT_EQ(Screen().ChosenSlot(), 2);
    ClickAt(kOkX, kDialogY);
    EXPECT_EQ(Screen().GetState(), ZZsvFile::kFade);
    ASSERT_TRUE(ScreenUntil(ZZsvFile::kChoose));
    EXPECT_FALSE(Screen().IsBusy());
    EXPECT_EQ(g_System.SystemCaption, "saved");
}

TEST_F(SaveScreenTest, QuickRequestsConfirmSlotZeroAndCancelClosesTheScreen) {
    Open(3);
    EXPECT_EQ(Screen().GetState(), ZZsvFile::kConfirm);
    ClickAt(kCancelX, kDialogY);
    EXPECT_FALSE(Screen().IsBusy());
    EXPECT_FALSE(Has("game.S00"));
    ASSERT_TRUE(FramesUntil(ZLayerBase::kIdle));

    Open(3);
    ClickAt(kOkX, kDialogY);
    ASSERT_TRUE(ScreenUntil(ZZsvFile::kChoose));
    EXPECT_FALSE(Screen().IsBusy());
    // The quick slot holds the game alone.
    const std::string quick = Get("game.S00");
    ASSERT_GE(quick.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(quick[0]), ZSaveSlots::Snapshot().BlockCount());
}

TEST_F(SaveScreenTest, TheFrameStepOpensTheScreenForTheStoredRequests) {
    struct Case {
        int code;
        bool quickFile;
        bool opens;
        int request;
    } cases[] = {{11, false, true, 0}, {12, false, true, 1}, {13, false, false, -1}, {13, true, true, 2},
                 {14, false, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.quickFile) ASSERT_TRUE(ZSaveSlots::SaveSlot(0));
        g_System.Config.PendingRequest = c.code;
        EXPECT_TRUE(g_System.SystemFrameStep());
        EXPECT_EQ(g_System.Config.PendingRequest, 0);
        EXPECT_EQ(m_Base->GetState() != ZLayerBase::kIdle, c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(Screen().Request(), c.request);
        ASSERT_TRUE(FramesUntil(ZLayerBase::kSystemLayerWait));
        ClickAt(5, 55, vld::kMouseRight);  // cancel: every screen closes or goes back
        if (Screen().IsBusy()) ClickAt(5, 55, vld::kMouseRight);
        EXPECT_FALSE(Screen().IsBusy());
        ASSERT_TRUE(FramesUntil(ZLayerBase::kIdle));
    }
}

TEST_F(SaveScreenTest, LatestSlotAndBrokenFiles) {
    // Slots 1 and 3 with the same second: the higher one is the latest.
    ZZsvSlotHeader h;
    h.m_Year = 2026, h.m_Month = 1, h.m_Day = 2, h.m_Second = 9;
    h.m_ThumbWidth = 8, h.m_ThumbHeight = 6;
    h.m_DataOffset = static_cast<uint32_t>(h.PixelEnd());
    std::string bytes(h.m_DataOffset, '\0');
    h.Write(reinterpret_cast<uint8_t*>(bytes.data()));
    Put("game.S01", bytes);
    Put("game.S03", bytes);
    g_System.Config.m_SaveLatest = 0;
    EXPECT_EQ(Screen().FindLatestSlot(), 3);
    g_System.Config.m_SaveLatest = -1;
    EXPECT_EQ(Screen().FindLatestSlot(), -1);

    // Another thumbnail size: shown as empty, with a message to the kit log.
    ZZsvSlotHeader other = h;
    other.m_ThumbWidth = 5;
    other.m_DataOffset = static_cast<uint32_t>(other.PixelEnd());
    std::string otherBytes(other.m_DataOffset, '\0');
    other.Write(reinterpret_cast<uint8_t*>(otherBytes.data()));
    Put("game.S02", otherBytes);
    g_System.Config.m_SaveLatest = 0;
    Open(0);
    EXPECT_EQ(Screen().Page(), 1);  // slot 3 is on the second page
    CErrorLog::Clear();
    ClickAt(5, 2);  // the first page's button
    EXPECT_EQ(Screen().Page(), 0);
    EXPECT_NE(CErrorLog::LastMessage().find(JP("壊れています")), std::string::npos);
    const ZCellControl& cells = m_Base->SystemLayer()->CurrentCells();
    EXPECT_EQ(cells.GetCellCgIndex(Screen().SlotCell(0)), Screen().ThumbCg(0));
    EXPECT_EQ(cells.GetCellCgIndex(Screen().SlotCell(1)), -1);
    // A page whose slots would reach 99 is refused and the page stays.
    Screen().LoadPage(49);
    EXPECT_EQ(Screen().Page(), 0);
}

TEST_F(SaveScreenTest, OnlyPagesWhoseSlotsStayBelow99Open) {
    Put("big.zsv", Lines(TenByTen()));
    m_Base->LoadSystemLayer("big.zsv");
    Open(0);
    ASSERT_EQ(Screen().Page(), 0);
    const std::string refused = JP("Err. ZZsvFile::LoadPage() セーブ・ファイル数が100以上");
    ZCellControl& cells = m_Base->SystemLayer()->CurrentCells();
    // Pages 1 to 9 hold slots 1 to 90; the tenth would hold 91 to 100.
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        CErrorLog::Clear();
        Screen().LoadPage(p);
        const bool opens = p < 9;
        EXPECT_EQ(Screen().Page(), opens ? p : 8);
        EXPECT_EQ(CErrorLog::LastMessage(), opens ? "" : refused);
        // The first slot's tens digit (digit base 30) tells which page is shown.
        EXPECT_EQ(cells.GetAnimeId(Screen().SlotCell(0) + 1), opens && p > 0 ? 30 + p : opens ? -1 : 38);
    }
    // Clicking the tenth page's button changes nothing, and the shown page's button stays lit.
    ClickAt(66, 2);
    EXPECT_EQ(Screen().Page(), 8);
    EXPECT_EQ(CErrorLog::LastMessage(), refused);
    ASSERT_NE(cells.GetButton(108), nullptr);
    EXPECT_TRUE(cells.GetButton(108)->m_On);
    EXPECT_FALSE(cells.GetButton(109)->m_On);
}

// The edge of the rule: a page opens while its last slot stays at 98.
TEST_F(SaveScreenTest, APageEndingAtSlot98OpensAndOneEndingAt99IsRefused) {
    struct Case { int cols, rows, page; bool opens; } cases[] = {
        {11, 1, 7, true},   // slots 78 to 88
        {11, 1, 8, false},  // slots 89 to 99
        {7, 2, 6, true},    // slots 85 to 98
        {7, 2, 7, false},   // slots 99 to 112
    };
    const std::string refused = JP("Err. ZZsvFile::LoadPage() セーブ・ファイル数が100以上");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols * c.rows) + " slots a page, page index " + std::to_string(c.page));
        Put("edge.zsv", Lines(With(With(TenByTen(), "#SVL", "#SVL=0,10, 5,20, " + std::to_string(c.cols) + "," +
                                                              std::to_string(c.rows) + ", 0"),
                                   "#SVS", "#SVS=0,0,5,20, 20,20,-1,-1, 20,-1")));
        m_Base->LoadSystemLayer("edge.zsv");
        Open(0);
        ASSERT_EQ(Screen().Page(), 0);
        CErrorLog::Clear();
        Screen().LoadPage(c.page);
        EXPECT_EQ(Screen().Page(), c.opens ? c.page : 0);
        EXPECT_EQ(CErrorLog::LastMessage(), c.opens ? "" : refused);
    }
}

}  // namespace
