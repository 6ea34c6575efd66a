// The layer commands through the real runner and layer manager: the ready
// content is what a script addresses before @LUD, numbers out of range are
// refused with the line, and the flag conversions reach the contents as the
// commands define them (a recording content stands in for the kinds).
#include "script/LayerCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "script/ScriptRunner.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

std::vector<std::string>* g_Calls = nullptr;

void Note(const std::string& call) {
    if (g_Calls) g_Calls->push_back(call);
}

// Records what the commands ask of it.
class Recorder : public ZFileContent {
public:
    void ShowButton(int b, int shown) override { Note("ShowButton " + std::to_string(b) + " " + std::to_string(shown)); }
    void SetTextHidden(int i, int shown) override {
        Note("SetTextHidden " + std::to_string(i) + " " + std::to_string(shown));
    }
    void SetupAnimeItem(int item, int followers, int alpha, int delay, int headFirst) override {
        Note("SetupAnimeItem " + std::to_string(item) + " " + std::to_string(followers) + " " + std::to_string(alpha) +
             " " + std::to_string(delay) + " " + std::to_string(headFirst));
    }
    void SetBarValue(int bar, int64_t value) override {
        Note("SetBarValue " + std::to_string(bar) + " " + std::to_string(value));
    }
    void StartSelect() override { Note("StartSelect " + m_Name); }
    void Load(const std::string& fileName) override { m_Name = fileName; }

private:
    std::string m_Name;
};

std::unique_ptr<ZLayerContent> MakeRecorder() { return std::make_unique<Recorder>(); }

class LayerCommands : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        for (int kind = 0; kind < kKindCount; ++kind) m_Saved[static_cast<size_t>(kind)] = GetContentFactory(kind);
        for (int kind : {kKindButtons, kKindStaticText, kKindBars, kKindClickMap}) SetContentFactory(kind, MakeRecorder);
        g_Calls = &m_Calls;
        g_Input = std::make_unique<ZInput>(&m_Device, &m_Clock);
        g_VariableStore = new ZVariableStore;
        m_Runner = std::make_unique<ZScriptRunner>();
        g_ScriptRunner = m_Runner.get();
        m_Runner->Services.isAnyLayerBusy = [this] { return m_Base->IsAnyLayerBusy(); };
    }
    void TearDown() override {
        g_ScriptRunner = nullptr;
        m_Runner.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        g_Input.reset();
        g_Calls = nullptr;
        for (int kind = 0; kind < kKindCount; ++kind) SetContentFactory(kind, m_Saved[static_cast<size_t>(kind)]);
        SetLogShowWarning(false);
        LayerScreenTest::TearDown();
    }
    void Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        const std::string name = "s" + std::to_string(++m_Scripts) + ".zsn";
        Put(name, vld::Utf8ToCp932(text));
        m_Runner->JumpFile(name);
    }
    // One frame as the system runs it: the script while the layers are idle,
    // then the layer manager.
    void Frame(bool click = false) {
        if (click) {
            m_Device.FeedMouseButton(vld::kMouseLeft, true);
            m_Device.FeedMouseButton(vld::kMouseLeft, false);
        }
        m_Clock.AdvanceMs(20);
        g_Input->Poll();
        if (m_Base->GetState() == ZLayerBase::kIdle) m_Runner->Step();
        m_Base->UpdateFrame();
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_Clock;
    std::unique_ptr<ZScriptRunner> m_Runner;
    std::vector<std::string> m_Calls;
    int m_Scripts = 0;
    std::array<ZContentFactory, kKindCount> m_Saved{};
};

TEST_F(LayerCommands, CellsMadeBeforeTheUpdateBelongToTheReadyContent) {
    Put("a.zan", "$CGF = \"<4*4:FF0000\"\r\n#ALL = 0, 0\r\n");
    Run({"@LLD 5, \"a.zan\"", "@ANC 5, 2, 0, 10, 20", "@CWT 0", "@LUD", "@CWT 0", "@CED"});
    m_Runner->Step();  // up to the first wait
    ZLayer* layer = m_Base->Peek(5);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->ReadyKind(), kKindAnime);
    EXPECT_EQ(layer->OtherCells().CellCount(), 3);
    EXPECT_EQ(layer->CurrentCells().CellCount(), 0);
    EXPECT_EQ(layer->OtherCells().CgCount(), 1);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(layer->CurrentKind(), kKindAnime);
    EXPECT_EQ(layer->CurrentCells().CellCount(), 3);

    // @LCL then @LUD empties the layer on the screen.
    Run({"@LCL 5", "@LUD", "@CED"});
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(layer->IsEmpty());
}

TEST_F(LayerCommands, AnAnimationHandleShowsItsImageWhereTheScriptPutsIt) {
    Put("b.zan", "$CGF = \"<4*4:FF0000\"\r\n#ALL = 0, 0\r\n");
    Run({"@LLD 1, \"b.zan\"", "@ANC 1, 0, 0, 10, 20", "@LUD", "@CCW", "@ANL 1, 0, 30, 40", "@CCW", "@CED"});
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Rgb(11, 21), 0xFF0000u);
    EXPECT_EQ(Rgb(31, 41), 0u);
    Frame(true);
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(Rgb(11, 21), 0u);
    EXPECT_EQ(Rgb(31, 41), 0xFF0000u);
}

TEST_F(LayerCommands, NumbersOutOfRangeAreRefusedWithTheLine) {
    SetLogShowWarning(true);
    ScopedLogCapture log;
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
    EXPECT_EQ(m_Base->LayerCount(), 4);  // only layer 3 was made
    int refused = 0;
    for (const auto& line : log.Lines()) refused += line.find(JP("レイヤー番号は 0 から 999 までです.")) != std::string::npos;
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(log.Contains("@LLD 1000"));
    EXPECT_EQ(m_Base->Peek(3)->OtherCells().CellCount(), 0);  // a count beyond the cap makes none
    EXPECT_EQ(g_VariableStore->GetNumber(ZValue::Reference("#v", 0)), -100000000);
    EXPECT_EQ(m_Base->m_SystemHideLayer, (std::vector<int32_t>{7, 5, 3}));
    EXPECT_TRUE(log.Contains(JP("ZBTファイルかZCMファイルがレイヤーに読み込まれてないのにボタン入力をしようとしています.")));
    EXPECT_FALSE(m_Runner->m_LayerWait);
}

TEST_F(LayerCommands, FlagsAndTheButtonWaitReachTheContents) {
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
    Frame();  // the rest, up to the button wait
    EXPECT_EQ(m_Calls, (std::vector<std::string>{
                           "ShowButton 1 0",
                           "ShowButton 2 1",
                           "SetTextHidden 0 1",
                           "SetTextHidden 1 0",
                           "SetupAnimeItem 4 3 50 2 1",
                           "SetBarValue 0 150000000",
                           "StartSelect buttons.zbt",
                       }));
    EXPECT_TRUE(m_Runner->m_LayerWait);
}

}  // namespace
