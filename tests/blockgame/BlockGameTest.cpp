// The mini game on the layer manager's small screen: a stage folder with
// tiny pictures, the scene and block map it builds, the stage's refusals,
// and the flow from SystemMode to the result.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blockgame/BlockGame.h"
#include "core/Input.h"
#include "core/ProxyFiles.h"
#include "layer/Layer.h"
#include "platform/DebugWindow.h"
#include "platform/Dialog.h"
#include "platform/ErrorLog.h"
#include "platform/InputDevice.h"
#include "script/Compiler.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

using layertest::Zga;

// Each line, the last one too, ends in CR LF. An empty list gives an empty string, which
// DifficultyLinesOfferAndSet uses as a stage definition without any lines.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// An unknown name yields a shared empty list, so a size assertion can fail cleanly before anything
// is indexed. The result refers to the singleton's own lines, so fetch it again after another
// stage load.
const std::vector<std::string>& ProxyLines(const char* name) {
    ZProxyFiles& p = ZProxyFiles::Instance();
    static const std::vector<std::string> none;
    const int i = p.Find(name);
    return i < 0 ? none : p.m_Proxy[static_cast<size_t>(i)].Lines;
}

// Gives each test a complete one-stage folder, a game object and input driven by a fake device and
// clock. Some tests call TearDown and SetUp by hand to get a fresh folder between cases, so the
// pair has to stay repeatable.
class BlockGameTest : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        InstallLineCompiler();
        // m_SavedInput is empty here, so the swap parks the current input object in it and leaves
        // g_Input null for the test's own. TearDown moves the parked one back, which empties
        // m_SavedInput for a repeated SetUp.
        std::swap(g_Input, m_SavedInput);
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        // Matches the 20 ms by which Frame advances the fake clock.
        g_System.FrameRate.FrameDelta = 20;
        m_Game = std::make_unique<ZBlockSDKGameObject>();
        m_Game->ResetToIdle();
        // A 40 by 20 field of 10-pixel blocks: column 0 solid, one faint
        // pixel in block (1, 0), the rest empty.
        Put("stage/Game.vld", Lines({"#UBS = 10,10", "#UDN = 0,15,50,15,50", "$UNS = \":END\""}));
        // At 10 pixels a block, 40 by 20 makes 4 columns and 2 rows. The block picture has to have
        // this same size.
        Put("stage/Back.jpg", layertest::Bmp(40, 20, [](int, int) { return 0x00204060u; }));
        // The pixel at (15, 5) lies in column 15 / 10 = 1, row 5 / 10 = 0. Its alpha of 0x64 makes
        // that block count towards clearing without being solid.
        Put("stage/Block.zga", Zga(40, 20, [](int x, int y) -> uint32_t {
                if (x < 10) return 0xFFFF0000u;
                return x == 15 && y == 5 ? 0x64FF0000u : 0u;
            }));
        Put("stage/Racket.zga", Zga(10, 4, [](int, int) { return 0xFFFFFFFFu; }));
        // The folder holds neither Ball2.zga nor Block2.zga. Both are optional for a first stage,
        // and tests add them where they matter.
        Put("stage/Ball.zga", Zga(4, 4, [](int, int) { return 0xFFFFFFFFu; }));
        g_System.SystemStr = "stage";
    }
    // The game goes first, while the layers handed to it by LoadStage and the input still exist.
    // g_System is global, so the fields a test may have left set are cleared for the next one.
    void TearDown() override {
        m_Game.reset();
        g_Input = std::move(m_SavedInput);
        g_System.SystemMode = 0;
        g_System.SystemStr.clear();
        g_System.AbortFlag = false;
        LayerScreenTest::TearDown();
    }
    // With first false the second stage is loaded, which takes its blocks from Block2.zga. The
    // layers are not passed in numerical order: layer 5 comes before layers 3 and 4.
    bool Load(bool first = true) {
        auto* b = m_Base.get();
        return m_Game->LoadStage(b->GetLayer(0), b->GetLayer(1), b->GetLayer(2), b->GetLayer(5), b->GetLayer(3),
                                 b->GetLayer(4), b->GetLayer(6), first);
    }
    // One pass of the main loop as far as the mini game is concerned.
    void Frame() {
        // The order matters: time moves on, input is polled at the new time, the game reacts, and
        // the layers then update with what the game changed. Once the mode is back at 0 the game
        // is no longer called, as a finished game must not be dispatched again.
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        if (g_System.SystemMode > 0) m_Game->OnFrame();
        m_Base->UpdateFrame();
    }
    // Press and release are both fed before the single poll in Frame, so a whole click costs one
    // frame.
    void Click() {
        m_Device.FeedMouseButton(vld::kMouseLeft, true);
        m_Device.FeedMouseButton(vld::kMouseLeft, false);
        Frame();
    }
    // Runs no frame if the state is already reached. The limit keeps a game that has ended or is
    // stuck from looping for ever: 1000 frames are 20 seconds of fake time. The final comparison
    // also covers a state reached on the last frame.
    bool FramesUntil(ZBlockSDKGameObject::State state, int most = 1000) {
        for (int i = 0; i < most && m_Game->m_State != state; ++i) Frame();
        return m_Game->m_State == state;
    }

    // The input object in g_Input holds the addresses of this device and clock, so TearDown must
    // replace it before the fixture is destroyed.
    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZInput> m_SavedInput;
    std::unique_ptr<ZBlockSDKGameObject> m_Game;
};

TEST_F(BlockGameTest, StageBuildsMapTintAndScene) {
    ASSERT_TRUE(Load());
    ZBlockSDKGameObject& g = *m_Game;
    EXPECT_EQ(g.m_Cols, 4);
    EXPECT_EQ(g.m_Rows, 2);
    // The map is stored row by row, four entries each: 3 is a solid block, 2 one that only counts,
    // 0 an empty place. The total below is the number of entries that are not 0.
    EXPECT_EQ(g.m_BlockMap, (std::vector<int>{3, 2, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(g.m_Total, 3);
    // The 40-pixel field is centred on the 80-pixel-wide screen: (80 - 40) / 2 = 20.
    EXPECT_EQ(g.m_FieldLeft, 20);
    EXPECT_EQ(g.m_FieldTop, 20);
    EXPECT_EQ(g.m_BallW, 4);
    EXPECT_EQ(g.m_NextStage, ":END");
    EXPECT_EQ(g.m_Tuning[ZBlockSDKGameObject::kMinSpeed], 23000);
    // Probes from the 4 by 4 ball.
    EXPECT_EQ(g.m_Tuning[3], 4);
    EXPECT_EQ(g.m_Tuning[12], 2);
    // The racket sits 10 pixels above the field bottom, the ball on it.
    EXPECT_EQ(g.m_Racket.m_Top, 6);
    // Field top 20 plus the racket's top 6, which is itself 20 - 10 - 4 for a racket 4 pixels
    // high.
    EXPECT_EQ(g.m_Racket.m_ScreenY, 26);
    // Ball positions are fixed point with 16 fraction bits. A 4-pixel ball resting on the racket's
    // top at 6 has its own top at 6 - 4 = 2.
    EXPECT_EQ(g.m_Ball.y, 2 << 16);
    // The tinted copy: red block -> L 76, M 152; background 0x204060 -> L 58, M 116.
    ZLayer* blocks = m_Base->GetLayer(2);
    // L is the weighted brightness, for pure red 0.299 * 255 = 76, and M is twice that. Red and
    // green take M (0x98) and blue takes L (0x4C), which gives the yellowish tint.
    EXPECT_EQ(blocks->GetCgPixel(1, 0, 0), 0xFF98984Cu);
    // Pixel (30, 15) is in an empty place of the map, so the tinted copy must contain the
    // background there as well as the blocks.
    EXPECT_EQ(blocks->GetCgPixel(1, 30, 15), 0xFF74743Au);
    const auto& blockLines = ProxyLines(":BlockCG.zan");
    ASSERT_EQ(blockLines.size(), 6u);
    EXPECT_EQ(blockLines[0], "$CGF = \"stage/Block.zga\"");
    EXPECT_EQ(blockLines[1], "$CGF = \"<40*20:000000:255>\"");
    EXPECT_EQ(blockLines[2], "$CGF = \"<100*50:000000:255>\"");
    // Ten columns and five rows of 10 by 10 cells fill the 100 by 50 picture above, which has
    // index 2.
    EXPECT_EQ(blockLines[5], "#DIV = 2,2, 0,0, 10,10, 10,5");
    const auto& title = ProxyLines(":MsgText.zst");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0],
              "$STT = \"<FONT=1><COL=\"\"FFFFFF\"\"><GCOL=\"\"FFAA44\"\"><SHADOW=2,2><TRACK=-10><SIZE=28>"
              "<G><S><B><I><O>Kestovar Block Ver1.0\"");
    // No sounds in the folder: every slot line is empty.
    EXPECT_EQ(ProxyLines(":SEffect.zse"), std::vector<std::string>(7, "$SEF = \"\""));
}

TEST_F(BlockGameTest, BadStagesAreRefused) {
    // Each case spoils one file of an otherwise good folder; empty bytes stand for a file that is
    // removed. Width 45 is no multiple of 10, and the pictures given here differ in size from the
    // ball or background they must match.
    struct Case { const char* file; std::string bytes; } cases[] = {
        {"stage/Back.jpg", ""},  // removed below
        {"stage/Back.jpg", layertest::Bmp(45, 20, [](int, int) { return 0u; })},
        {"stage/Game.vld", Lines({"#UBS = 10"})},
        {"stage/Game.vld", Lines({"#UBS = 0,0"})},
        {"stage/Game.vld", Lines({"#UBS = -10,10"})},
        {"stage/Ball2.zga", Zga(5, 4, [](int, int) { return 0xFFFFFFFFu; })},
        {"stage/Block.zga", Zga(20, 20, [](int, int) { return 0xFFFFFFFFu; })},
    };
    for (const Case& c : cases) {
        // The fixture is already set up when the test starts, hence this order. It restores the
        // good folder, so that one case's damage cannot cause the next refusal.
        TearDown();
        SetUp();
        if (c.bytes.empty()) std::filesystem::remove(m_Dir + c.file);
        else Put(c.file, c.bytes);
        vld::ForgetDirectoryCache();
        EXPECT_FALSE(Load()) << c.file << " " << c.bytes.size();
        // Even after a refused block size such as 0 or -10 the object must keep a width of at
        // least 1, so that nothing divides by zero later.
        EXPECT_GE(m_Game->m_BlockW, 1);
    }
    // A second stage needs its block picture.
    TearDown();
    SetUp();
    // The folder is complete for a first stage but has no Block2.zga.
    EXPECT_FALSE(Load(false));
}

TEST_F(BlockGameTest, FieldPlacesFromTheFileAndTheirRange) {
    // The racket's screen top is the field top + 20 - 4 - 10; a place beyond
    // the coordinate range is reported and the field centred (20, 20).
    struct Case { const char* ubp; int left, top; bool reported; } cases[] = {
        {"#UBP = 5,7", 5, 7, false},
        {"#UBP = ,2300010000", 20, 20, true},  // a top cut to INT_MAX
        {"#UBP = -2147483648,0", 20, 20, true},
        {"#UBP = 268435457,0", 20, 20, true},
        {"#UBP = 268435456,-268435456", 268435456, -268435456, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ubp);
        Put("stage/Game.vld", Lines({"#UBS = 10,10", c.ubp}));
        ScopedLogCapture log;
        ASSERT_TRUE(Load());
        EXPECT_EQ(m_Game->m_FieldLeft, c.left);
        EXPECT_EQ(m_Game->m_FieldTop, c.top);
        EXPECT_EQ(m_Game->m_Racket.m_ScreenY, c.top + 6);
        EXPECT_EQ(log.Contains("Game.vld: #UBP"), c.reported);
        // The ball's steps work in that place too.
        for (int i = 0; i < 3; ++i) m_Game->MoveBall();
    }
}

TEST_F(BlockGameTest, AStageThatDoesNotLoadEndsTheGameAtOnceWithMinusOne) {
    // Each way a stage folder can fail: the message box it shows (none for a
    // short #UBS line, which only the kit's error log hears of).
    // A file of no bytes is removed; kEmpty stays as an empty file.
    struct File { const char* name; std::string bytes; };
    // A picture that does not decode is also reported by the image reader,
    // which opens the debug window as every broken picture does.
    struct Case { const char* name; const char* folder; std::vector<File> files; const char* box; bool decodeError = false; };
    // Empty bytes already mean removal, so a file that exists with no content needs its own
    // marker. A single zero byte serves, and is turned back into an empty string when the file is
    // written.
    const std::string kEmpty(1, '\0');
    const std::string garbage(5000, '\x5A');
    const auto solid = [](int, int) { return 0xFFFFFFFFu; };
    // A null box means that no message box may appear. Where both background and blocks are
    // broken, only the background is reported, since the load stops at the first problem.
    const Case cases[] = {
        {"no background", "stage", {{"stage/Back.jpg", ""}}, "背景ＣＧ（Back.jpg）がありません."},
        {"mistyped folder", "stgae", {}, "背景ＣＧ（Back.jpg）がありません."},
        {"blocks of the wrong size", "stage", {{"stage/Block.zga", Zga(20, 20, solid)}},
         "ブロックＣＧ（Block.zga）と背景ＣＧ（Back.jpg）は同じ大きさでなくてはなりません."},
        {"second stage's blocks of the wrong size", "stage", {{"stage/Block2.zga", Zga(20, 20, solid)}},
         "ブロックＣＧ（Block2.zga）と背景ＣＧ（Back.jpg）は同じ大きさでなくてはなりません."},
        {"background no multiple of the block", "stage",
         {{"stage/Back.jpg", layertest::Bmp(45, 20, [](int, int) { return 0u; })}},
         "背景ＣＧ（Back.jpg）の横幅はブロックの横幅（標準では20pixel）の整数倍でなくてはなりません."},
        {"no blocks", "stage", {{"stage/Block.zga", ""}}, "ブロックＣＧ（Block.zga）がありません."},
        {"no racket", "stage", {{"stage/Racket.zga", ""}}, "ラケット画像（Racket.zga）がありません."},
        {"no ball", "stage", {{"stage/Ball.zga", ""}}, "ボール画像１（Ball.zga）がありません."},
        {"through ball of another size", "stage", {{"stage/Ball2.zga", Zga(5, 4, solid)}},
         "ボール画像（Ball.zga）と貫通弾の時のボール画像（Ball2.zga）は同じ大きさでなくてはなりません."},
        {"short #UBS line", "stage", {{"stage/Game.vld", Lines({"#UBS = 10"})}}, nullptr},
        // Pictures that are there but do not load: both of a size (0 by 0).
        {"background and blocks of garbage", "stage", {{"stage/Back.jpg", garbage}, {"stage/Block.zga", garbage}},
         "背景ＣＧ（Back.jpg）を読み込めません.", true},
        {"background and blocks empty", "stage", {{"stage/Back.jpg", kEmpty}, {"stage/Block.zga", kEmpty}},
         "背景ＣＧ（Back.jpg）を読み込めません.", true},
        {"blocks of garbage", "stage", {{"stage/Block.zga", garbage}}, "ブロックＣＧ（Block.zga）を読み込めません.", true},
        {"racket and its flash of garbage", "stage", {{"stage/Racket.zga", garbage}},
         "ラケット画像（Racket.zga）を読み込めません.", true},
        {"ball empty", "stage", {{"stage/Ball.zga", kEmpty}}, "ボール画像１（Ball.zga）を読み込めません.", true},
    };
    for (int mode : {100, 111}) {
        for (const Case& c : cases) {
            TearDown();
            SetUp();
            // The window may still be held from the case before, which would spoil the check of
            // DebugWindowHeld at the end.
            CloseDebugWindow();
            for (const File& f : c.files) {
                if (f.bytes.empty()) std::filesystem::remove(m_Dir + f.name);
                else Put(f.name, f.bytes == kEmpty ? std::string() : f.bytes);
            }
            vld::ForgetDirectoryCache();
            std::vector<std::string> boxes;
            // Records caption and text of each box and answers 1 at once instead of showing it.
            // The function refers to the local list of boxes, so the previous runner must be put
            // back before that list goes out of scope.
            vld::DialogRunner previous = vld::SetDialogRunner([&](vld::DialogTemplate& dlg, vld::DialogProc&) {
                boxes.push_back(dlg.captionCp932 + "|" + dlg.controls.at(0).textCp932);
                return 1;
            });
            CErrorLog::Clear();
            g_System.SystemMode = mode;
            g_System.SystemStr = c.folder;
            // 42 is a result the failure path does not produce, so finding -1 afterwards proves
            // that it was written.
            g_System.InnerResult = 42;
            // Dispatch, new game, and the stage load that ends it.
            for (int frame = 1; frame <= 3; ++frame) {
                // Checked before each frame, this shows that the game ends on the third frame and
                // not sooner.
                EXPECT_NE(g_System.SystemMode, 0) << c.name << " frame " << frame;
                Frame();
            }
            vld::SetDialogRunner(previous);
            EXPECT_EQ(g_System.SystemMode, 0) << c.name << " mode " << mode;
            EXPECT_EQ(g_System.InnerResult, -1) << c.name;
            EXPECT_EQ(g_System.SystemStr, "") << c.name;
            EXPECT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StateDispatch) << c.name;
            if (c.box) {
                // Comparing the whole list also proves that no second box followed. Dialog texts
                // are held in CP932, so the UTF-8 text of the table is converted first.
                EXPECT_EQ(boxes, std::vector<std::string>{JP("エラー") + "|" + vld::Utf8ToCp932(c.box)}) << c.name;
            } else {
                EXPECT_TRUE(boxes.empty()) << c.name;
            }
            EXPECT_NE(CErrorLog::LastMessage().find("ZBlockSDKGameObject::LoadStage"), std::string::npos) << c.name;
            EXPECT_EQ(vld::DebugWindowHeld(), c.decodeError) << c.name;
        }
    }
}

TEST_F(BlockGameTest, ModesThatPlayNothingEndWithTheirResults) {
    // frames is the pass on which the mode ends. In the last case the result is 111, the same
    // answer that choosing the normal difficulty gives.
    struct Case { int mode; int frames; int result; } cases[] = {
        {105, 2, 42},  // nothing played: result unchanged
        {108, 3, 1},   // screen test on an 80-pixel-wide screen
        {109, 3, 111}, // asked, but the stage offers neither EASY nor HARD
    };
    for (const Case& c : cases) {
        g_System.SystemMode = c.mode;
        g_System.SystemStr = "stage";
        g_System.InnerResult = 42;
        for (int i = 1; i < c.frames; ++i) {
            m_Game->OnFrame();
            EXPECT_EQ(g_System.SystemMode, c.mode) << c.mode << " frame " << i;
        }
        m_Game->OnFrame();
        EXPECT_EQ(g_System.SystemMode, 0) << c.mode;
        EXPECT_EQ(g_System.SystemStr, "");
        EXPECT_EQ(g_System.InnerResult, c.result) << c.mode;
    }
}

// The first two passes dispatch and start the new game. The flag is raised before the third, which
// would otherwise load a good stage and go on.
TEST_F(BlockGameTest, ClickInterruptEndsAtOnce) {
    g_System.SystemMode = 100;
    m_Game->OnFrame();
    m_Game->OnFrame();
    g_System.AbortFlag = true;
    m_Game->OnFrame();
    EXPECT_EQ(g_System.InnerResult, -1);
    EXPECT_EQ(g_System.SystemMode, 0);
    EXPECT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StateDispatch);
}

TEST_F(BlockGameTest, ScriptModeEndsOnTheFirstMissWithNine) {
    // No lives at the start, or fewer than none down to what a loss can
    // still count from: the first loss is the game over.
    struct Case { const char* udn; int lives; } cases[] = {
        {"#UDN = 0,15,50,15,50", 0},
        {"#UDN = -2147483648,15,50,15,50", -2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.udn);
        TearDown();
        SetUp();
        Put("stage/Game.vld", Lines({"#UBS = 10,10", c.udn, "$UNS = \":END\""}));
        g_System.SystemMode = 111;
        ASSERT_TRUE(FramesUntil(&ZBlockSDKGameObject::StateServe));
        EXPECT_EQ(m_Game->m_Lives, c.lives);
        Click();
        ASSERT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StatePlay);
        // Drop the ball below the field.
        m_Game->m_Ball.y = (m_Game->m_FieldH + 1) << 16;
        m_Game->m_Ball.lastY = -1;
        ASSERT_TRUE(FramesUntil(&ZBlockSDKGameObject::StateMissWait, 5));
        EXPECT_EQ(m_Game->m_Lives, c.lives - 1);
        ASSERT_EQ(ProxyLines(":MsgText.zst").size(), 1u);
        EXPECT_NE(ProxyLines(":MsgText.zst")[0].find("Game Over"), std::string::npos);
        Click();
        for (int i = 0; i < 200 && g_System.SystemMode != 0; ++i) Frame();
        EXPECT_EQ(g_System.SystemMode, 0);
        EXPECT_EQ(g_System.InnerResult, 9);
    }
}

TEST_F(BlockGameTest, ClearedSetEndsWithZeroAfterALongWait) {
    // The second mode runs on the same game object without a new SetUp, so this also shows that a
    // finished game can be started again. The folder name is set anew because ending a game clears
    // it.
    for (int mode : {111, 101}) {
        g_System.SystemMode = mode;
        g_System.SystemStr = "stage";
        g_System.InnerResult = 42;
        ASSERT_TRUE(FramesUntil(&ZBlockSDKGameObject::StateServe)) << mode;
        Click();
        // Set directly instead of breaking blocks. The stage names \":END\" as its successor, so
        // clearing it clears the whole set.
        m_Game->m_Cleared = true;
        ASSERT_TRUE(FramesUntil(&ZBlockSDKGameObject::StateClearWait)) << mode;
        EXPECT_NE(ProxyLines(":MsgText.zst")[0].find("Game Clear!!"), std::string::npos);
        // Long enough for the manager to drop the emptied top layers.
        for (int i = 0; i < 150; ++i) Frame();
        // 150 frames are 3 seconds of fake time: the wait has no timeout that short and still
        // needs the click.
        EXPECT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StateClearWait);
        Click();
        for (int i = 0; i < 200 && g_System.SystemMode != 0; ++i) Frame();
        EXPECT_EQ(g_System.SystemMode, 0) << mode;
        EXPECT_EQ(g_System.InnerResult, 0) << mode;
    }
}

TEST_F(BlockGameTest, DifficultyLinesOfferAndSet) {
    // The first three values are lives, steps and clear percentage. Mode 102 reads #UDE, 103 reads
    // #UDH, and 101 and 111 read #UDN. A difficulty is not offered if its line has fewer than five
    // values or starts with 0 lives, yet mode 103 still loads such a line.
    struct Case { std::vector<std::string> def; int mode; bool easy, hard; int lives, steps, percent; } cases[] = {
        {{"#UDE = 3,10,70,12,60", "#UDH = 1,20,90,20,95"}, 102, true, true, 3, 10, 70},
        {{"#UDE = 3,10,70,12", "#UDH = 0,20,90,20,95"}, 103, false, false, 0, 20, 90},
        {{"#UDN = 5,9,60,9,60"}, 111, false, false, 5, 9, 60},
        {{}, 101, false, false, 7, 15, 80},  // no line: the defaults
        {{"#UDN = 5,9"}, 101, false, false, 99, 1, 2},  // cut short: nothing changes
    };
    for (const Case& c : cases) {
        Put("stage/Game.vld", Lines(c.def));
        g_System.SystemMode = c.mode;
        // Both start as true, so CheckDifficulties has to clear them itself where a line is absent
        // or unsuitable.
        bool easy = true, hard = true;
        m_Game->CheckDifficulties(easy, hard);
        EXPECT_EQ(easy, c.easy);
        EXPECT_EQ(hard, c.hard);
        // 99, 1 and 2 occur in no complete line of the table, so a line that is cut short can be
        // seen to leave them alone.
        m_Game->m_Lives = m_Game->m_StartLives = 99;
        m_Game->m_Tuning[ZBlockSDKGameObject::kSubSteps] = 1;
        m_Game->m_ClearPercent = 2;
        m_Game->LoadDifficulty(true);
        EXPECT_EQ(m_Game->m_Lives, c.lives) << c.mode;
        EXPECT_EQ(m_Game->m_StartLives, c.lives);
        EXPECT_EQ(m_Game->m_Tuning[ZBlockSDKGameObject::kSubSteps], c.steps) << c.mode;
        EXPECT_EQ(m_Game->m_ClearPercent, c.percent) << c.mode;
    }
    // The second stage keeps the lives and takes values 4 and 5.
    Put("stage/Game.vld", Lines({"#UDN = 5,9,60,11,65"}));
    g_System.SystemMode = 101;
    m_Game->m_Lives = 2;
    m_Game->LoadDifficulty(false);
    EXPECT_EQ(m_Game->m_Lives, 2);
    EXPECT_EQ(m_Game->m_Tuning[ZBlockSDKGameObject::kSubSteps], 11);
    EXPECT_EQ(m_Game->m_ClearPercent, 65);
}

TEST_F(BlockGameTest, MenuAnswersBecomeModesAndResults) {
    // Selections count from 100 over the offered entries only, so their meaning shifts: 101 is
    // normal when EASY is offered, but HARD when it is not. A selection past the entries leaves
    // mode and result unchanged, and 99 stands for no choice yet. The asked result is the chosen
    // mode plus 10.
    struct Case { bool easy, hard; int select; int menuMode; int askResult; } cases[] = {
        {true, true, 100, 102, 112},  {true, true, 101, 101, 111},  {true, true, 102, 103, 113},
        {false, true, 100, 101, 111}, {false, true, 101, 103, 113}, {true, false, 101, 101, 111},
        {true, true, 103, 100, 42},   {true, true, 99, -1, 111},
    };
    for (const Case& c : cases) {
        m_Game->m_EasyOffered = c.easy;
        m_Game->m_HardOffered = c.hard;
        g_System.LastSelect = c.select;
        g_System.SystemMode = 100;
        // The state is entered by hand and its method called directly, so no menu has to be shown
        // or clicked.
        m_Game->m_State = &ZBlockSDKGameObject::StateMenuResult;
        m_Game->StateMenuResult();
        if (c.menuMode < 0) {
            EXPECT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StateMenuResult);  // still waiting
        } else {
            EXPECT_EQ(g_System.SystemMode, c.menuMode) << c.select;
            EXPECT_EQ(m_Game->m_State, &ZBlockSDKGameObject::StateDelay);
        }
        g_System.InnerResult = 42;
        m_Game->StateAskResult();
        EXPECT_EQ(g_System.InnerResult, c.askResult) << c.easy << c.hard << c.select;
    }
}

TEST_F(BlockGameTest, FirstStageOfATwoStageSetShowsTheSecondBlocksAndTheStageSounds) {
    // Block2: opaque blue over the left half, half-transparent green at (30, 5).
    Put("stage/Block2.zga", Zga(40, 20, [](int x, int y) -> uint32_t {
            if (x < 20) return 0xFF0000FFu;
            return x == 30 && y == 5 ? 0x8000FF00u : 0u;
        }));
    // The content is no real sound: only the presence of the files decides which name is written.
    // With both kinds there for number 3, the .wav is taken. File number n fills line n - 1.
    Put("stage/Sound3.ogg", "x");
    Put("stage/Sound3.wav", "x");
    Put("stage/Sound7.ogg", "x");
    ASSERT_TRUE(Load());
    ZLayer* back = m_Base->GetLayer(1);
    // Opaque blocks of the second stage replace the background here, while the transparent place
    // at (35, 5) leaves it as it was.
    EXPECT_EQ(back->GetCgPixel(0, 5, 5), 0x000000FFu);
    EXPECT_EQ(back->GetCgPixel(0, 35, 5), 0x00204060u);
    // (0x00 * 128 + 0x20 * 127) / 255, (0xFF * 128 + 0x40 * 127) / 255, (0x00 * 128 + 0x60 * 127) / 255
    EXPECT_EQ(back->GetCgPixel(0, 30, 5), 0x000F9F2Fu);
    const auto& sounds = ProxyLines(":SEffect.zse");
    ASSERT_EQ(sounds.size(), 7u);
    EXPECT_EQ(sounds[2], "$SEF = \"stage/Sound3.wav\"");
    EXPECT_EQ(sounds[6], "$SEF = \"stage/Sound7.ogg\"");
    EXPECT_EQ(sounds[0], "$SEF = \"\"");
    // The second stage draws its own blocks.
    ASSERT_TRUE(Load(false));
    EXPECT_EQ(ProxyLines(":BlockCG.zan")[0], "$CGF = \"stage/Block2.zga\"");
    // Blue covers columns 0 and 1 in both rows, giving 3. The green pixel at x = 30 is in column 3
    // of row 0, and its alpha of 0x80 is not enough for a solid block, so it gives 2.
    EXPECT_EQ(m_Game->m_BlockMap, (std::vector<int>{3, 3, 0, 2, 3, 3, 0, 0}));
}

TEST_F(BlockGameTest, ThroughPictureReachesTheAfterimagesTwoAndFourFramesLate) {
    ASSERT_TRUE(Load());
    ZCellControl& cells = m_Base->GetLayer(3)->OtherCells();  // the ball scene, still ready
    // Fills all five entries with one position and the normal picture, so the first pushes have a
    // defined past.
    m_Game->ResetTrail(30, 40, false);
    // Cells 0, 1, 2 show the entries four, two and zero frames old.
    const int want[5][3] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int frame = 0; frame < 5; ++frame) {
        // A push drops the oldest entry and appends the new one. The through picture thus shows in
        // cell 2 at once, in cell 1 from frame 2 and in cell 0 from frame 4.
        m_Game->PushTrail(30 + frame, 40, true);
        for (int cell = 0; cell < 3; ++cell)
            EXPECT_EQ(cells.GetAnimeId(cell), want[frame][cell]) << frame << " " << cell;
    }
    // Oldest first: after five pushes nothing of the reset is left.
    EXPECT_EQ(m_Game->m_TrailX, (std::array<int, 5>{30, 31, 32, 33, 34}));
    // Serving puts all three at one place in one picture.
    m_Game->ResetTrail(50, 40, false);
    for (int cell = 0; cell < 3; ++cell) EXPECT_EQ(cells.GetAnimeId(cell), 0);
    EXPECT_EQ(m_Game->m_TrailX, (std::array<int, 5>{50, 50, 50, 50, 50}));
}

}  // namespace
