// The layer commands through the real runner and layer manager: the ready
// content is what a script addresses before @LUD, numbers out of range are
// refused with the line, and the flag conversions reach the contents as the
// commands define them (a recording content stands in for the kinds).
#include "script/LayerCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/SaveSlots.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "script/ScriptRunner.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/platform/MovieDecoderFixture.h"

namespace {

// MakeRecorder takes no arguments, so a Recorder reaches the running test's list through this
// pointer. It is null outside a test.
std::vector<std::string>* g_Calls = nullptr;

std::string Word(const std::string& text) { return text; }
// Flags of type bool also come through here and are written as 0 or 1.
std::string Word(int64_t value) { return std::to_string(value); }
template <class... Rest>
std::string Words(const std::string& first, const Rest&... rest) {
    // Folds from the left, putting a blank before each further word: Words("ShowButton", 1, 0)
    // gives "ShowButton 1 0". With no further arguments the first word is returned alone.
    return (first + ... + (" " + Word(rest)));
}

// One call: its name and arguments, separated by blanks.
template <class... Args>
void Note(const char* name, const Args&... args) {
    // Calls made while no list is set are dropped, which covers contents that outlive the test's
    // own part of TearDown.
    if (g_Calls) g_Calls->push_back(Words(std::string(name), args...));
}

// Records every operation the layer commands can ask of a content.
class Recorder : public ZFileContent {
public:
    void Load(const std::string& fileName) override {
        // Kept so that StartSelect can say which of several layers was chosen.
        m_Name = fileName;
        Note("Load", fileName);
    }
    void SetPosition(int x, int y) override { Note("SetPosition", x, y); }
    void StartSelect() override { Note("StartSelect", m_Name); }
    void SetCellCount(int count) override { Note("SetCellCount", count); }
    // @AND arrives here with the id -1, while @ANC and @ANB start their animation through
    // QueueAnime.
    void SetAnime(int cell, int id) override { Note("SetAnime", cell, id); }
    void QueueAnime(int cell, int id) override { Note("QueueAnime", cell, id); }
    void SetAnimePos(int cell, int x, int y) override { Note("SetAnimePos", cell, x, y); }
    void ResumeAnime(int cell) override { Note("ResumeAnime", cell); }
    void StopAnime(int cell) override { Note("StopAnime", cell); }
    // A value no default gives: the handle's number and a fraction.
    int64_t GetAnimeValue(int cell) override {
        Note("GetAnimeValue", cell);
        // Handle 4 gives 400012345, so @ANV must pass on both the handle and the full fixed-point
        // result for #v to match.
        return int64_t{cell} * 100000000 + 12345;
    }
    void SetupAnimeItem(int item, int followers, int alpha, int delay, int headFirst) override {
        Note("SetupAnimeItem", item, followers, alpha, delay, headFirst);
    }
    void EnableButton(int b, int enabled) override { Note("EnableButton", b, enabled); }
    // The flag arrives turned round: @BCH with 2 records 0, and with 0 records 1.
    void ShowButton(int b, int shown) override { Note("ShowButton", b, shown); }
    // Non-zero flags arrive as 1, so @BCR with 3 records 1.
    void SetButtonReturn(int b, int returns) override { Note("SetButtonReturn", b, returns); }
    void SetButtonOn(int b, int on) override { Note("SetButtonOn", b, on); }
    void PlayDrawAnime(int cell, int id) override { Note("PlayDrawAnime", cell, id); }
    void SetText(const std::string& text, bool alreadyRead) override { Note("SetText", text, alreadyRead); }
    void ShowBar(int bar, int x, int y) override { Note("ShowBar", bar, x, y); }
    void HideBar(int bar) override { Note("HideBar", bar); }
    void SetBarValue(int bar, int64_t value) override { Note("SetBarValue", bar, value); }
    void RedrawTexts() override { Note("RedrawTexts"); }
    void SetTextString(int i, const std::string& text) override { Note("SetTextString", i, text); }
    void SetTextPos(int i, int x, int y) override { Note("SetTextPos", i, x, y); }
    // Unlike @BCH, @TCV does not turn its flag round: 2 is recorded as 1 and 0 as 0.
    void SetTextHidden(int i, int shown) override { Note("SetTextHidden", i, shown); }
    void ShowDefCounter(int i) override { Note("ShowDefCounter", i); }
    void HideDefCounter(int i) override { Note("HideDefCounter", i); }
    void SetDefCounterValue(int i, int64_t value) override { Note("SetDefCounterValue", i, value); }
    void SetCounterFormat(int n, int format) override { Note("SetCounterFormat", n, format); }
    void ShowCounter(int n) override { Note("ShowCounter", n); }
    void HideCounter(int n) override { Note("HideCounter", n); }
    void SetCounterValue(int n, int64_t value) override { Note("SetCounterValue", n, value); }
    void MoveCounter(int n, int x, int y) override { Note("MoveCounter", n, x, y); }
    void AddDynCounter(int format, int x, int y, int64_t value) override { Note("AddDynCounter", format, x, y, value); }
    void AddDynAnime(int id, int x, int y) override { Note("AddDynAnime", id, x, y); }
    void ClearDynItems() override { Note("ClearDynItems"); }

private:
    std::string m_Name;
};

std::unique_ptr<ZLayerContent> MakeRecorder() { return std::make_unique<Recorder>(); }

class LayerCommands : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        // The factories are global, so the current ones are saved before the next loop replaces
        // some of them.
        for (int kind = 0; kind < kKindCount; ++kind) m_Saved[static_cast<size_t>(kind)] = GetContentFactory(kind);
        // kKindAnime is left out on purpose: the cell and drawing tests below load .zan files and
        // need the real content.
        for (int kind : {kKindButtons, kKindStaticText, kKindBars, kKindClickMap, kKindDialog})
            SetContentFactory(kind, MakeRecorder);
        g_Calls = &m_Calls;
        // Input reads the test's own device and clock, so clicks and time come from Frame alone
        // and not from the machine.
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        g_VariableStore = new ZVariableStore;
        m_Runner = std::make_unique<ZScriptRunner>();
        g_ScriptRunner = m_Runner.get();
        // Connects the runner to the layer manager, so that script waits can ask whether a layer
        // is still at work.
        m_Runner->Services.isAnyLayerBusy = [this] { return m_Base->IsAnyLayerBusy(); };
    }
    void TearDown() override {
        // The global is cleared before the runner is destroyed, so it does not point at a dead
        // object in between.
        g_ScriptRunner = nullptr;
        m_Runner.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        g_Input.reset();
        // Recording ends before the base class takes its part down; m_Calls belongs to this test
        // and must not be reached later.
        g_Calls = nullptr;
        // Without this, tests that run later in the same process would get Recorders instead of
        // real contents.
        for (int kind = 0; kind < kKindCount; ++kind) SetContentFactory(kind, m_Saved[static_cast<size_t>(kind)]);
        // Undoes the setting that the out-of-range test turns on, also when that test stops early.
        SetLogShowWarning(false);
        LayerScreenTest::TearDown();
    }
    void Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        // The running number gives every script its own file, s1.zsn, s2.zsn and so on, so a later
        // Run does not overwrite an earlier script.
        const std::string name = "s" + std::to_string(++m_Scripts) + ".zsn";
        // Scripts are stored in CP932, while the lines here are UTF-8.
        Put(name, vld::Utf8ToCp932(text));
        m_Runner->JumpFile(name);
    }
    // One frame as the system runs it: the script while the layers are idle,
    // then the layer manager.
    void Frame(bool click = false) {
        // Press and release are both fed before the poll, so a whole click falls into one frame.
        if (click) {
            m_Device.FeedMouseButton(vld::kMouseLeft, true);
            m_Device.FeedMouseButton(vld::kMouseLeft, false);
        }
        // Time moves by 20 ms a frame on the fake clock, which makes transitions independent of
        // the machine's speed.
        m_Clock.AdvanceMs(20);
        // Polled before the script and the layers run, so both see this frame's click.
        g_Input->Poll();
        // The script stands still while the manager is busy, for example during an update started
        // by @LUD, and goes on in the first frame that finds it idle.
        if (m_Base->GetState() == ZLayerBase::kIdle) m_Runner->Step();
        m_Base->UpdateFrame();
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZScriptRunner> m_Runner;
    std::vector<std::string> m_Calls;
    int m_Scripts = 0;
    // The factories found by SetUp, indexed by kind, for TearDown to put back.
    std::array<ZContentFactory, kKindCount> m_Saved{};
};

TEST_F(LayerCommands, CellsMadeBeforeTheUpdateBelongToTheReadyContent) {
    Put("a.zan", "$CGF = \"<4*4:FF0000\"\r\n#ALL = 0, 0\r\n");
    // The two @CWT lines split the script, so the test can look at the layer before and after
    // @LUD.
    Run({"@LLD 5, \"a.zan\"", "@ANC 5, 2, 0, 10, 20", "@CWT 0", "@LUD", "@CWT 0", "@CED"});
    m_Runner->Step();  // up to the first wait
    ZLayer* layer = m_Base->Peek(5);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->ReadyKind(), kKindAnime);
    // Handles count from 0, so asking for handle 2 makes three cells. They are in the ready
    // content, and the one on the screen still has none.
    EXPECT_EQ(layer->OtherCells().CellCount(), 3);
    EXPECT_EQ(layer->CurrentCells().CellCount(), 0);
    EXPECT_EQ(layer->OtherCells().CgCount(), 1);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(layer->CurrentKind(), kKindAnime);
    // The cells move to the screen together with their content; @LUD does not make them anew.
    EXPECT_EQ(layer->CurrentCells().CellCount(), 3);

    // @LCL then @LUD empties the layer on the screen.
    Run({"@LCL 5", "@LUD", "@CED"});
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(layer->IsEmpty());
}

TEST_F(LayerCommands, AnAnimationHandleShowsItsImageWhereTheScriptPutsIt) {
    Put("b.zan", "$CGF = \"<4*4:FF0000\"\r\n#ALL = 0, 0\r\n");
    // Each @CCW holds the script until a click, which separates the first picture from the moved
    // one.
    Run({"@LLD 1, \"b.zan\"", "@ANC 1, 0, 0, 10, 20", "@LUD", "@CCW", "@ANL 1, 0, 30, 40", "@CCW", "@CED"});
    for (int i = 0; i < 4; ++i) Frame();
    // The 4 x 4 image is at (10, 20), so (11, 21) lies inside it, while (31, 41) belongs to the
    // place it has not reached yet.
    EXPECT_EQ(Rgb(11, 21), 0xFF0000u);
    EXPECT_EQ(Rgb(31, 41), 0u);
    // The click ends the first @CCW and lets @ANL run; the two frames after it leave time for the
    // new picture to be drawn.
    Frame(true);
    for (int i = 0; i < 2; ++i) Frame();
    // The old place must be black again, so a move also clears what was drawn there before.
    EXPECT_EQ(Rgb(11, 21), 0u);
    EXPECT_EQ(Rgb(31, 41), 0xFF0000u);
}

TEST_F(LayerCommands, NumbersOutOfRangeAreRefusedWithTheLine) {
    // The checks below read warnings from the log, so they are switched on first.
    SetLogShowWarning(true);
    ScopedLogCapture log;
    // @ANV stores into #v, which must exist before the script names it.
    g_VariableStore->DefineWork("#v", 1);
    Put("a.zan", "$CGF = \"<4*4:FF0000\"\r\n#ALL = 0, 0\r\n");
    Run({
        "@LLD 1000, \"<\"",
        "@LLD 3, \"a.zan\"",
        "@ANL -1, 0, 1, 1",
        "@ANC 3, 2147483647, 0, 0, 0",
        "@ANV 3, 2147483647, #v",
        "@LSH 3, 5, 7",
        "@LFA 1, 2, 3, 4",
        "@BSW",
        "@CED",
    });
    m_Runner->Step();
    // The count is the highest layer number plus one, so 4 means layers 0 to 3 have places and
    // @LLD 1000 added none.
    EXPECT_EQ(m_Base->LayerCount(), 4);  // only layer 3 was made
    int refused = 0;
    for (const auto& line : log.Lines()) refused += line.find(JP("レイヤー番号は 0 から 999 までです.")) != std::string::npos;
    // One refusal comes from @LLD 1000 and one from @ANL -1.
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(log.Contains("@LLD 1000"));
    EXPECT_EQ(m_Base->Peek(3)->OtherCells().CellCount(), 0);  // a count beyond the cap makes none
    // @ANV with a handle that has no cell stores -1, here -100000000 in fixed-point.
    EXPECT_EQ(g_VariableStore->GetNumber(ZValue::Reference("#v", 0)), -100000000);
    // The list is kept from the highest layer down, whatever order @LSH names them in.
    EXPECT_EQ(m_Base->m_SystemHideLayer, (std::vector<int32_t>{7, 5, 3}));
    EXPECT_TRUE(log.Contains(JP("ZBTファイルかZCMファイルがレイヤーに読み込まれてないのにボタン入力をしようとしています.")));
    // A refused @BSW must not start the wait, since with no button layer no choice could end it.
    EXPECT_FALSE(m_Runner->m_LayerWait);
}

TEST_F(LayerCommands, FlagsAndTheButtonWaitReachTheContents) {
    // The file endings choose the content kinds. Layers 3 and 7 can both take a button choice, so
    // the final @BSW also shows which one wins.
    Run({
        "@LLD 3, \"map.zcm\"",
        "@LLD 7, \"buttons.zbt\"",
        "@LLD 8, \"texts.zst\"",
        "@LLD 9, \"bars.zpb\"",
        "@LUD",
        "@BCH 7, 1, 1",
        "@BCH 7, 2, 0",
        "@TCV 8, 0, 1",
        "@TCV 8, 1, 0",
        "@ANB 7, 4, 0, 0, 0, 3, 50, 2, 2",
        "@PBV 9, 0, 1.5",
        "@BSW",
        "@CED",
    });
    Frame();  // to the update, which ends at once
    m_Calls.clear();  // the loads
    Frame();  // the rest, up to the button wait
    // The same flag 1 becomes 0 for @BCH but stays 1 for @TCV, and the last 2 of @ANB becomes 1.
    // The value 1.5 passes as 150000000, and StartSelect goes to layer 7, the higher of the two
    // candidates.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{
                           "ShowButton 1 0",
                           "ShowButton 2 1",
                           "SetTextHidden 0 1",
                           "SetTextHidden 1 0",
                           "SetupAnimeItem 4 3 50 2 1",
                           "QueueAnime 4 0",
                           "SetAnimePos 4 0 0",
                           "SetBarValue 0 150000000",
                           "StartSelect buttons.zbt",
                       }));
    EXPECT_TRUE(m_Runner->m_LayerWait);
}

// What the layer manager holds that the commands change, one line each.
std::vector<std::string> ManagerFacts(const ZLayerBase& base, ZScriptRunner& runner) {
    std::vector<std::string> facts;
    facts.push_back(Words("state", base.GetState()));
    facts.push_back(Words("screen transition", base.m_ScreenTransMode, base.m_ScreenTransStep));
    facts.push_back(Words("dialog transition", base.m_DialogTransMode, base.m_DialogTransStep));
    std::string hide = "hide list";
    for (int n : base.m_SystemHideLayer) hide += " " + std::to_string(n);
    facts.push_back(hide);
    // The options stand in brackets, so an effect without options shows as "[ ]" and differs from
    // one whose options are 0.
    const auto effect = [](const std::string& head, const ZLayerRecord& r) {
        std::string line = Words(head, r.m_Mode, r.m_ToSpeed, r.m_FroSpeed, r.m_PhaseSpeed, r.m_EndFlag) + " [";
        for (int v : r.m_Opt) line += " " + std::to_string(v);
        return line + " ]";
    };
    for (const ZLayerRecord& r : base.Effects().Ready()) facts.push_back(effect("ready effect", r));
    // Running effects are listed with the layer they act on; the ready ones above carry no layer
    // number.
    for (int i = 0; i < base.Effects().Count(); ++i)
        facts.push_back(effect(Words("effect on layer", base.Effects().LayerAt(i)), base.Effects().Current()[size_t(i)]));
    if (!base.MotionPath().PictureName().empty()) facts.push_back("path picture " + base.MotionPath().PictureName());
    for (const ZPathSegment& g : base.MotionPath().Segments())
        facts.push_back(Words("path segment", g.Mode, g.EndTime, g.StartPos.left, g.StartPos.top, g.StartPos.right,
                              g.StartPos.bottom, g.EndPos.left, g.EndPos.top, g.EndPos.right, g.EndPos.bottom,
                              g.StartSpeed));
    // Layer numbers without a layer are skipped. A side without content has an empty file name and
    // a negative kind, which is why the expected lines read "current  -1" with two blanks.
    for (int n = 0; n < base.LayerCount(); ++n)
        if (const ZLayer* layer = base.Peek(n))
            facts.push_back(Words("layer", n) + ": current " + Words(layer->CurrentFileName(), layer->CurrentKind()) +
                            ", ready " + Words(layer->ReadyFileName(), layer->ReadyKind()));
    if (ZSaveSlots::SnapshotTaken()) facts.push_back("snapshot taken");
    if (runner.m_LayerWait) facts.push_back("waits for the layer");
    // This line is present in every list, so it reaches a row's result just when the command
    // changed #v.
    facts.push_back(Words("#v", g_VariableStore->GetNumber(ZValue::Reference("#v", 0))));
    return facts;
}

// Each command line alone: the content calls it makes (a recording content on
// layer 2, the one on screen, and on the layers the line loads), then what
// changed in the layer manager, then "frame break" when the script's step
// ended after the line. A movie that starts is shown for one frame ("shown
// at" the rectangle it was drawn into) and given a right click.
TEST_F(LayerCommands, EachCommandPassesItsArgumentsAsTheCommandDefines) {
    // The flag is shared by the whole process, so it is cleared here for the @LCA row to be seen
    // setting it, and again at the end for later tests.
    ZSaveSlots::ResetSnapshot();
    g_VariableStore->DefineWork("#v", 1);
    const std::vector<uint8_t> movie = TestMovieBytes();
    Put("movie/colors.avi", std::string(movie.begin(), movie.end()));
    Put("path.bmp", layertest::Bmp(8, 8, [](int, int) { return 0x00FF00u; }));
    // Lets the manager finish what a row started, without stepping the script. The limit of 400
    // frames is 8 seconds on the fake clock, so a state that does not end fails the test instead
    // of hanging it.
    const auto settle = [this] {
        for (int i = 0; i < 400 && m_Base->GetState() != ZLayerBase::kIdle; ++i) {
            // A dialog waits for an answer that no row gives, so it is closed here.
            if (m_Base->GetState() == ZLayerBase::kDialogWait) m_Base->CloseDialog();
            m_Clock.AdvanceMs(20);
            g_Input->Poll();
            m_Base->UpdateFrame();
        }
        // A failed ASSERT in a lambda leaves just the lambda, so the rows that follow would still
        // run.
        ASSERT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    };
    // Puts layer 2 on the screen before the first row, since most rows address it.
    Run({"@LLD 2, \"r.zbt\"", "@LUD", "@CED"});
    m_Runner->Step();
    settle();

    struct Row {
        const char* line;
        std::vector<std::string> out;
    };
    // The rows share one manager, so their order matters. The two @LFA rows each add a ready
    // effect, @LFS starts both, and @LFE sets the end flag of both to 1. The c.zbt that @LUD shows
    // on layer 4 is still there when @BSW picks the highest button layer.
    const Row rows[] = {
        // Layers and the screen.
        {"@LLD 4, \"a.zbt\"", {"Load a.zbt", "layer 4: current  -1, ready a.zbt 2"}},
        {"@LLP 4, 30, 40, \"b.zbt\"", {"Load b.zbt", "SetPosition 30 40", "layer 4: current  -1, ready b.zbt 2"}},
        {"@LCL 4", {"layer 4: current  -1, ready  -1"}},
        {"@LUT 3, 40", {"screen transition 3 40"}},
        {"@LLD 4, \"c.zbt\"", {"Load c.zbt", "layer 4: current  -1, ready c.zbt 2"}},
        {"@LUD", {"state 1", "layer 4: current c.zbt 2, ready  -2", "frame break"}},
        {"@LLD 4, \"d.zbt\"", {"Load d.zbt", "layer 4: current c.zbt 2, ready d.zbt 2"}},
        {"@LCA", {"layer 2: current r.zbt 2, ready  -1", "layer 4: current c.zbt 2, ready  -1", "snapshot taken"}},
        {"@LSH 3, 5, 7", {"hide list 7 5 3"}},
        // Layer display effects.
        {"@LFA 2, 3, 10, 20, 30, 4, 5", {"ready effect 3 10 20 30 0 [ 4 5 ]"}},
        {"@LFA 2, 1, 11, 21", {"ready effect 1 11 21 0 0 [ ]"}},
        {"@LFS", {"effect on layer 2 3 10 20 30 0 [ 4 5 ]", "effect on layer 2 1 11 21 0 0 [ ]", "frame break"}},
        {"@LFE", {"effect on layer 2 3 10 20 30 1 [ 4 5 ]", "effect on layer 2 1 11 21 0 1 [ ]", "frame break"}},
        // Dialogs and movies: each dialog opens one above the highest layer that exists.
        {"@LDT 5, 60", {"dialog transition 5 60"}},
        {"@LDG 10, 20, \"q.zdg\", \"Which?\"",
         {"Load q.zdg", "SetPosition 10 20", "SetText Which? 0", "state 1", "layer 5: current q.zdg 5, ready  -1",
          "frame break"}},
        {"@LDB 11, 21, \"m.zbt\", 1, 5, 3, 7, 9",
         {"Load m.zbt", "SetPosition 11 21", "PlayDrawAnime 1 5", "PlayDrawAnime 3 7", "state 1",
          "layer 6: current m.zbt 2, ready  -1", "frame break"}},
        {"@MVP \"movie/colors.avi\", 0, 1", {"state 6", "frame break", "shown at 24 18 56 42", "skipped"}},
        {"@MVP \"movie/colors.avi\", 2, 0", {"state 6", "frame break", "shown at 0 0 80 60", "plays on"}},
        // Cell animations; the handle is argument 1.
        {"@ANC 2, 4, 7, 30, 40", {"SetCellCount 5", "QueueAnime 4 7", "SetAnimePos 4 30 40"}},
        {"@ANB 2, 4, 7, 30, 40, 3, 50, 6, 2",
         {"SetupAnimeItem 4 3 50 6 1", "QueueAnime 4 7", "SetAnimePos 4 30 40"}},
        {"@ANB 2, 4, 7, 30, 40, 3, 50, 6, 0",
         {"SetupAnimeItem 4 3 50 6 0", "QueueAnime 4 7", "SetAnimePos 4 30 40"}},
        {"@ANP 2, 4", {"ResumeAnime 4"}},
        {"@ANS 2, 4", {"StopAnime 4"}},
        {"@AND 2, 4", {"SetAnime 4 -1"}},
        {"@ANL 2, 4, 30, 40", {"SetAnimePos 4 30 40"}},
        {"@ANV 2, 4, #v", {"GetAnimeValue 4", "#v 400012345"}},
        // Buttons: the wait takes the highest button layer, 4.
        {"@BSW", {"StartSelect c.zbt", "waits for the layer", "frame break"}},
        {"@BCO 2, 6, 2", {"SetButtonOn 6 1"}},
        {"@BCO 2, 6, 0", {"SetButtonOn 6 0"}},
        {"@BCE 2, 6, -3", {"EnableButton 6 1"}},
        {"@BCE 2, 6, 0", {"EnableButton 6 0"}},
        {"@BCH 2, 6, 2", {"ShowButton 6 0"}},
        {"@BCH 2, 6, 0", {"ShowButton 6 1"}},
        {"@BCR 2, 6, 3", {"SetButtonReturn 6 1"}},
        {"@BCR 2, 6, 0", {"SetButtonReturn 6 0"}},
        {"@BCP 2, 6, 8", {"PlayDrawAnime 6 8"}},
        // Static texts; the string number is argument 1.
        {"@TUD 2", {"RedrawTexts", "frame break"}},
        {"@TCT 2, 1, \"hello\"", {"SetTextString 1 hello"}},
        {"@TCP 2, 1, 30, 40", {"SetTextPos 1 30 40"}},
        {"@TCV 2, 1, 2", {"SetTextHidden 1 1"}},
        {"@TCV 2, 1, 0", {"SetTextHidden 1 0"}},
        // Counters: fixed-point values pass unchanged.
        {"@NSS 2, 3", {"ShowDefCounter 3"}},
        {"@NSH 2, -1", {"HideDefCounter -1"}},
        {"@NSV 2, 3, 1.5", {"SetDefCounterValue 3 150000000"}},
        {"@NCC 2, 3, 1, 30, 40", {"SetCounterFormat 3 1", "MoveCounter 3 30 40"}},
        {"@NCS 2, 3", {"ShowCounter 3"}},
        {"@NCH 2, -1", {"HideCounter -1"}},
        {"@NCV 2, 3, -0.25", {"SetCounterValue 3 -25000000"}},
        {"@NDS 2, 1, 30, 40, 2.5", {"AddDynCounter 1 30 40 250000000"}},
        {"@NDM 2, 7, 30, 40", {"AddDynAnime 7 30 40"}},
        {"@NDD 2", {"ClearDynItems"}},
        // Progress bars.
        {"@PBV 2, 1, 0.5", {"SetBarValue 1 50000000"}},
        {"@PBS 2, 1, 30, 40", {"ShowBar 1 30 40"}},
        {"@PBH 2, 1", {"HideBar 1"}},
        // The motion path (last: a path with a picture replaces the transitions).
        {"@LPA 1, 500, 0, 1, 2, 3, 4, 5, 6, 7, 8", {"path segment 1 500 0 1 2 3 4 5 6 7 8"}},
        {"@LPG \"path.bmp\"", {"path picture path.bmp"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Drops calls recorded while the row before was settling.
        m_Calls.clear();
        // Taken before the line runs, so that facts already true can be left out of the result.
        const std::vector<std::string> before = ManagerFacts(*m_Base, *m_Runner);
        // The line, then a call that only the same step reaches.
        Run({row.line, "@PBH 2, 99", "@CED"});
        m_Runner->Step();
        // No row uses bar 99, so "HideBar 99" as the last call proves that the step went on past
        // the line. When it is absent, the command ended the step.
        const bool broke = m_Calls.empty() || m_Calls.back() != "HideBar 99";
        // The marker is not part of the command's own result and is taken off again.
        if (!broke) m_Calls.pop_back();
        std::vector<std::string> out = m_Calls;
        // Reports facts that are new or have changed. One that merely vanished leaves no trace:
        // after @LFS the "ready effect" lines are gone, and just the new "effect on layer" lines
        // appear.
        for (const std::string& fact : ManagerFacts(*m_Base, *m_Runner))
            if (std::find(before.begin(), before.end(), fact) == before.end()) out.push_back(fact);
        if (broke) out.push_back("frame break");
        if (m_Base->GetState() == ZLayerBase::kMovie) {
            // The movie needs one frame before there is a drawn rectangle to read.
            Frame();
            const VRect shown = m_Base->LastPresented();
            // For the first @MVP row this is 24 18 56 42, a 32 x 24 picture in the middle of the
            // 80 x 60 screen; the second row fills the whole screen.
            out.push_back(Words("shown at", shown.left, shown.top, shown.right, shown.bottom));
            // The right click tests the last argument of @MVP: with 1 the movie ends and the
            // manager is idle after the next frame, with 0 it plays on until settle has waited it
            // out.
            m_Device.FeedMouseButton(vld::kMouseRight, true);
            m_Device.FeedMouseButton(vld::kMouseRight, false);
            Frame();
            out.push_back(m_Base->GetState() == ZLayerBase::kIdle ? "skipped" : "plays on");
        }
        EXPECT_EQ(out, row.out);
        // No button is ever chosen after the @BSW row, so its wait is cleared by hand; otherwise
        // the flag would still be set for the rows after it.
        m_Runner->m_LayerWait = false;
        settle();
    }
    ZSaveSlots::ResetSnapshot();
}

}  // namespace
