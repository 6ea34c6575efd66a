// Save points and slot files on a headless game: a script runs to its save
// point, slots are written and changed state is loaded back.
#include "core/SaveSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Serialize.h"
#include "script/ScriptRunner.h"
#include "script/Variables.h"
#include "platform/ErrorLog.h"
#include "tests/core/WriteFailure.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

constexpr int64_t kOne = 100000000;

uint32_t Word(const std::string& s, std::size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutWord(std::string& s, std::size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(w >> (8 * i));
}

// A header and image prefix as the save screen writes it: its own size first.
std::vector<uint8_t> Prefix(std::size_t size = ZSaveSlots::kHeaderBytes + 16) {
    std::vector<uint8_t> p(size, 0xAB);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(size >> (8 * i));
    return p;
}

class SaveSlotsTest : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        m_SavedSystem = std::make_unique<ZSystem>(std::move(g_System));
        g_System = ZSystem();
        g_System.ScreenWidth = kWidth;
        g_System.ScreenHeight = kHeight;
        g_System.ScreenPlane = m_Display.GetSurface();
        g_System.FrameRate.FrameDelta = 20;
        g_System.Paths.m_SystemFileStem = m_Dir + "game.";
        g_System.Paths.m_SettingsFile = m_Dir + "game.INI";
        g_Input = std::make_unique<ZInput>(&device, &clock);
        g_VariableStore = new ZVariableStore;
        g_VariableStore->DefineWork("#a", 1);
        runner = std::make_unique<ZScriptRunner>();
        g_ScriptRunner = runner.get();
        ZSaveSlots::ResetSnapshot();
    }
    void TearDown() override {
        ZSaveSlots::ResetSnapshot();
        g_ScriptRunner = nullptr;
        runner.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        g_Input.reset();
        g_System = std::move(*m_SavedSystem);
        LayerScreenTest::TearDown();
    }
    void Script(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        Put(name, vld::Utf8ToCp932(text));
    }
    bool Frame() {
        clock.AdvanceMs(20);
        g_Input->Poll();
        return runner->Step();
    }
    int64_t A() { return g_VariableStore->GetNumber(ZValue::Reference("#a", 0)); }
    // Runs the script to the click wait behind its save point.
    void RunToSavePoint() {
        Script("main.zsn", {"@CFM #a = 5", "@CWC \"前\"", "@LCA", "@CFM #a = 6", "@CWC \"後\"", "@CCW",
                            "@CED"});
        runner->JumpFile("main.zsn");
        ASSERT_TRUE(Frame());
        ASSERT_TRUE(ZSaveSlots::SnapshotTaken());
        ASSERT_EQ(A(), 6 * kOne);
    }
    // State that differs from the save point in every saved part the test reads.
    void ChangeState() {
        Script("other.zsn", {"@CFM #a = 99", "@CWC \"別\"", "@CCW"});
        runner->JumpFile("other.zsn");
        runner->ClearWaits();
        ASSERT_TRUE(Frame());
        ASSERT_EQ(A(), 99 * kOne);
    }
    void ExpectChangedState() {
        EXPECT_EQ(A(), 99 * kOne);
        EXPECT_EQ(g_System.SystemCaption, vld::Utf8ToCp932("別"));
        EXPECT_EQ(runner->RunningFrame()->FileName(), "other.zsn");
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    }

    vld::InputDevice device;
    vld::FakeClock clock;
    std::unique_ptr<ZScriptRunner> runner;
    std::unique_ptr<ZSystem> m_SavedSystem;
};

TEST_F(SaveSlotsTest, SlotsHoldTheSavePointAndLoadingGoesOnBehindIt) {
    RunToSavePoint();
    ASSERT_TRUE(ZSaveSlots::SaveSlot(1, Prefix()));
    ASSERT_TRUE(ZSaveSlots::SaveSlot(0));
    // The slot-0 file begins with the block count, a slot-1 file with the
    // offset of the block count behind its header and images.
    const std::string quick = Get("game.S00"), one = Get("game.S01");
    const uint32_t blocks = static_cast<uint32_t>(ZSaveSlots::Snapshot().BlockCount());
    // Every saved object's blocks, in the fixed order (no sound channels here).
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < blocks; ++i) {
        const uint32_t w = ZSaveSlots::Snapshot().Block(i)[0];
        tags.push_back({static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16)});
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"FPX", "GAM", "LYR", "FLT", "PAN", "ZSN", "SFL", "SCF", "VWD", "VAR", "VLC"}));
    EXPECT_EQ(Word(quick, 0), blocks);
    EXPECT_EQ(Word(one, 0), ZSaveSlots::kHeaderBytes + 16);
    EXPECT_EQ(Word(one, ZSaveSlots::kHeaderBytes + 16), blocks);
    EXPECT_EQ(one.substr(ZSaveSlots::kHeaderBytes + 16), quick);
    EXPECT_TRUE(SlotExists());

    for (int slot : {1, 0}) {
        SCOPED_TRACE(slot);
        ChangeState();
        ASSERT_TRUE(ZSaveSlots::LoadSlot(slot));
        // The save point's state, not the moment of saving; the layers fade out.
        EXPECT_EQ(A(), 5 * kOne);
        EXPECT_EQ(g_System.SystemCaption, vld::Utf8ToCp932("前"));
        EXPECT_EQ(runner->RunningFrame()->FileName(), "main.zsn");
        EXPECT_EQ(runner->RunningFrame()->m_ExecLine, 3);
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kTransition);
        EXPECT_TRUE(ZSaveSlots::SnapshotTaken());
        // The script goes on after the save point.
        ASSERT_TRUE(Frame());
        EXPECT_EQ(A(), 6 * kOne);
        EXPECT_EQ(g_System.SystemCaption, vld::Utf8ToCp932("後"));
        for (int i = 0; i < 20 && m_Base->GetState() != ZLayerBase::kIdle; ++i) m_Base->UpdateFrame();
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    }
}

TEST_F(SaveSlotsTest, QuickSaveThenQuickLoadReturnsToTheSavePoint) {
    RunToSavePoint();
    ChangeState();  // after the save point, before the quick save
    ASSERT_TRUE(ZSaveSlots::SaveSlot(0));
    ASSERT_TRUE(ZSaveSlots::LoadSlot(0));
    EXPECT_EQ(A(), 5 * kOne);
    EXPECT_EQ(runner->RunningFrame()->FileName(), "main.zsn");
}

TEST_F(SaveSlotsTest, RequestsOutsideTheSlotsOrBeforeTheFirstSavePointWriteNothing) {
    EXPECT_FALSE(ZSaveSlots::SaveSlot(0));
    EXPECT_FALSE(Has("game.S00"));
    EXPECT_FALSE(SlotExists());
    // A numbered slot then holds the header alone, which loads as no game.
    EXPECT_TRUE(ZSaveSlots::SaveSlot(3, Prefix()));
    EXPECT_EQ(Get("game.S03").size(), ZSaveSlots::kHeaderBytes + 16);
    RunToSavePoint();
    ChangeState();
    EXPECT_FALSE(ZSaveSlots::LoadSlot(3));
    ExpectChangedState();
    for (int slot : {-1, 100}) {
        EXPECT_FALSE(ZSaveSlots::SaveSlot(slot, Prefix()));
        EXPECT_FALSE(ZSaveSlots::LoadSlot(slot));
    }
    // A header whose first word is not its own size is refused.
    EXPECT_FALSE(ZSaveSlots::SaveSlot(4, std::vector<uint8_t>(100, 0)));
    EXPECT_FALSE(Has("game.S04"));
    // Without a usable folder slots are refused.
    g_System.Paths.m_SystemFileStem.clear();
    EXPECT_FALSE(ZSaveSlots::SaveSlot(0));
    EXPECT_FALSE(SlotExists());
}

TEST_F(SaveSlotsTest, SlotSavesAndLoadsWriteTheSerializerTraceWhenAsked) {
    ZSerialize::SetTraceFileName("SaveData.txt");  // the run's first trace write empties it
    RunToSavePoint();
    ASSERT_FALSE(Has("SaveData.txt"));  // the trace is off by default
    auto sizesLine = [] {
        const ZSerialize& s = ZSaveSlots::Snapshot();
        std::string line = "<< " + std::to_string(s.BlockCount()) + " >>  ";
        for (std::size_t i = 0; i < s.BlockCount(); ++i) line += std::to_string(s.Block(i).size()) + ", ";
        return line + "\n";
    };
    // The sizes of the snapshot each slot received, for the line its load writes.
    std::map<int, std::string> savedSizes;
    struct Case {
        const char* what;
        bool trace;
        int slot;
        bool save;
    } cases[] = {
        {"quick save", true, 0, true},   {"slot save", true, 1, true},
        {"quick load", true, 0, false},  {"slot load", true, 1, false},
        {"save, trace off", false, 2, true}, {"load, trace off", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_System.Config.m_SerializeLog = c.trace;
        const std::string before = Get("SaveData.txt");
        const std::string name = ZSaveSlots::SlotFileName(c.slot);
        if (c.save) {
            savedSizes[c.slot] = sizesLine();
            ASSERT_TRUE(ZSaveSlots::SaveSlot(c.slot, c.slot > 0 ? Prefix() : std::vector<uint8_t>{}));
        } else {
            ASSERT_TRUE(ZSaveSlots::LoadSlot(c.slot));
        }
        const std::string after = Get("SaveData.txt");
        ASSERT_EQ(after.substr(0, before.size()), before);
        const std::string added = after.substr(before.size());
        if (!c.trace) {
            EXPECT_EQ(added, "");
        } else if (c.save) {
            // Saving writes only the file's lines: the snapshot is not taken again.
            EXPECT_EQ(added, JP("● ") + name + JP(" ●") + "\n" + savedSizes[c.slot]);
        } else {
            // The file's lines, then the lines of every object reading its
            // blocks and of the snapshot taken afterwards.
            const std::string head = JP("\n■ ") + name + JP(" ■") + "\n" + savedSizes[c.slot];
            EXPECT_EQ(added.substr(0, head.size()), head);
            EXPECT_NE(added.find(JP("→→ ") + "GAM[0]\n", head.size()), std::string::npos);
            EXPECT_NE(added.find("<<< Clear >>>", head.size()), std::string::npos);
        }
    }
    g_System.Config.m_SerializeLog = false;
    ZSerialize::SetTraceFileName("SaveData.txt");
}

TEST_F(SaveSlotsTest, ADamagedSlotFileIsRefusedAndTheGameGoesOnUnchanged) {
    RunToSavePoint();
    ASSERT_TRUE(ZSaveSlots::SaveSlot(0));
    ASSERT_TRUE(ZSaveSlots::SaveSlot(1, Prefix()));
    const std::string quick = Get("game.S00"), one = Get("game.S01");
    const std::size_t at = ZSaveSlots::kHeaderBytes + 16;
    struct Case {
        const char* what;
        int slot;
        std::string bytes;
    };
    std::string hugeCount = quick, hugeSize = quick, lowOffset = one, highOffset = one;
    PutWord(hugeCount, 0, 0x7FFFFFFF);
    PutWord(hugeSize, 4, 0xFFFFFFFF);
    PutWord(lowOffset, 0, 16);  // inside the header
    PutWord(highOffset, 0, static_cast<uint32_t>(one.size()) + 4);
    const std::vector<Case> cases = {
        {"empty", 0, ""},
        {"cut short", 0, quick.substr(0, quick.size() / 2)},
        {"block count beyond the file", 0, hugeCount},
        {"block size beyond the file", 0, hugeSize},
        {"no blocks", 0, std::string(4, '\0')},
        {"header cut short", 1, one.substr(0, 100)},
        {"offset inside the header", 1, lowOffset},
        {"offset beyond the file", 1, highOffset},
        {"game data cut short", 1, one.substr(0, at + 40)},
    };
    ChangeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.slot == 0 ? "game.S00" : "game.S01", c.bytes);
        ScopedLogCapture log;
        EXPECT_FALSE(ZSaveSlots::LoadSlot(c.slot));
        EXPECT_FALSE(log.Lines().empty());
        ExpectChangedState();
    }
    // A missing file too.
    std::filesystem::remove(m_Dir + "game.S01");
    EXPECT_FALSE(ZSaveSlots::LoadSlot(1));
    ExpectChangedState();
    // The snapshot is still the save point's.
    ASSERT_TRUE(ZSaveSlots::SaveSlot(0));
    EXPECT_EQ(Get("game.S00"), quick);
}

// A slot its owner made read-only is kept, as a full disk keeps the old one:
// the save fails, the debug window says so, and one line names the file and
// the reason on stderr and in the kit's error log. Without a folder to write
// in (the start said so) a save fails the same way.
TEST_F(SaveSlotsTest, ASlotThatCannotBeWrittenIsKeptAndTheSaveFails) {
    RunToSavePoint();
    g_System.Paths.m_ProgramName = "game.";
    const std::string stem = g_System.Paths.m_SystemFileStem;
    enum Cause { kReadOnly, kFullDisk, kNoFolder };
    struct Case {
        int slot;
        Cause cause;
    } cases[] = {{0, kReadOnly}, {0, kFullDisk}, {0, kNoFolder}, {7, kReadOnly}, {7, kFullDisk}, {7, kNoFolder}};
    for (const Case& c : cases) {
        const std::string name = c.slot == 0 ? "game.S00" : "game.S07";
        SCOPED_TRACE(name + (c.cause == kReadOnly ? ", read-only" : c.cause == kFullDisk ? ", full disk" : ", no folder"));
        Put(name, "kept");
        std::filesystem::permissions(m_Dir + name, std::filesystem::perms(c.cause == kReadOnly ? 0444 : 0644));
        const std::string line = c.cause == kNoFolder
                                     ? "velandra: cannot write " + name + ": no folder to write saves in"
                                     : CannotWriteLine(m_Dir + name, c.cause == kReadOnly ? EACCES : ENOSPC);
        if (c.cause == kNoFolder) g_System.Paths.m_SystemFileStem.clear();
        ScopedLogCapture log;
        CErrorLog::Clear();
        bool saved = true;
        {
            std::optional<ScopedFullDisk> full;
            if (c.cause == kFullDisk) full.emplace();
            EXPECT_EQ(CannotWriteLinesOf([&] { saved = ZSaveSlots::SaveSlot(c.slot, Prefix()); }),
                      std::vector<std::string>{line});
        }
        g_System.Paths.m_SystemFileStem = stem;
        EXPECT_FALSE(saved);
        EXPECT_EQ(CErrorLog::LastMessage(), line);
        EXPECT_TRUE(log.Contains(vld::Utf8ToCp932(c.slot == 0 ? "セーブファイル(00)を書き込めません."
                                                               : "セーブファイル(07)を書き込めません.")));
        EXPECT_EQ(Get(name), "kept");
        std::filesystem::permissions(m_Dir + name, std::filesystem::perms(0644));
        EXPECT_TRUE(ZSaveSlots::SaveSlot(c.slot, Prefix()));
        EXPECT_NE(Get(name), "kept");
    }
}

}  // namespace
