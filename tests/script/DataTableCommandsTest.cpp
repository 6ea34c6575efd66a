// The data-table commands through the script runner: @FDF selects a row,
// @FDN reads it into variables, @FRA reads a character map into an array,
// and a loaded game reads on where the saved one stood.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "script/ScriptRunner.h"
#include "tests/core/DataFileFixture.h"

namespace {

// Script numbers are fixed-point, so a 5 in a data file is expected as 5 * kOne.
constexpr int64_t kOne = fixed::kOne;

// Gives each test a headless backend, a new variable store, a new runner and two data files.
// Scripts reach the store through the global pointer, which the fixture owns, and the helpers read
// the results back from it.
class DataTableCommands : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        vld::SetBackend(std::make_unique<vld::HeadlessBackend>());
        // The system state is global, so it is set back to its defaults here to keep one test from
        // affecting the next.
        g_System = ZSystem();
        g_VariableStore = new ZVariableStore;
        for (const char* name : {"#a", "#b", "#c", "#d", "$s", "$t"}) g_VariableStore->DefineWork(name, 1);
        g_VariableStore->DefineWork("#arr", 6);
        runner = std::make_unique<ZScriptRunner>();
        // Row 2 holds four numbers and row 6 three strings; the expected values and counts below
        // follow from these lengths.
        Put("t.dat", "#DT2=5,6,7,8\r\n$DT6=\"x\",\"y\",\"z\"\r\n");
        // The map line is looked up character by character in the first list, and the number at
        // the same position is the result: b, a, ア become 2, 1, 3.
        Put("m.dat", "$DVL=\"a\",\"b\",\"" + JP("ア") + "\"\r\n#DVN=1,2,3\r\n>ba" + JP("ア") + "\r\n");
    }
    void TearDown() override {
        // The runner goes first, while the store and the backend it worked with still exist. The
        // global pointer is then cleared so that nothing finds the deleted store.
        runner.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        vld::SetBackend(nullptr);
        DataFileTest::TearDown();
    }
    // Runs the lines as a script to its end (each under a name of its own:
    // a jump to the running file only rewinds it).
    void Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        const std::string name = "s" + std::to_string(m_Runs++) + ".zsn";
        Put(name, text + "@CED\r\n");
        runner->JumpFile(name);
        // Ends when Step returns false. The limit of ten calls keeps a script that never ends from
        // hanging the test, but would also cut short one that needs more.
        for (int i = 0; i < 10 && runner->Step(); ++i) {}
    }
    int64_t Num(const std::string& name, int64_t index = 0) {
        return g_VariableStore->GetNumber(ZValue::Reference(name, index));
    }
    std::string Str(const std::string& name) { return g_VariableStore->GetString(ZValue::Reference(name, 0)); }
    std::vector<int64_t> Arr() {
        std::vector<int64_t> v;
        for (int i = 0; i < 6; ++i) v.push_back(Num("#arr", i));
        return v;
    }

    std::unique_ptr<ZScriptRunner> runner;
    int m_Runs = 0;
};

TEST_F(DataTableCommands, RowsReadIntoVariables) {
    // The count is the number of values read since the last @FDF. A read past the end still counts
    // and stores 0, so the fifth read clears #a. A variable of the wrong kind neither counts nor
    // moves on: after $s fails on row 2, #a still gets 5. A missing file counts its reads, while
    // an empty name does not.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int64_t> abcd;
        std::string s, t;
        int count;
    } cases[] = {
        {"three numbers, then the fourth", {"@FDF \"t.dat\", 2", "@FDN #a, #b, #c", "@FDN #d"},
         {5 * kOne, 6 * kOne, 7 * kOne, 8 * kOne}, "", "", 4},
        {"past the row's end", {"@FDF \"t.dat\", 2", "@FDN #a, #b, #c, #d", "@FDN #a"},
         {0, 6 * kOne, 7 * kOne, 8 * kOne}, "", "", 5},
        {"a string variable on a number row", {"@FDF \"t.dat\", 2", "@FDN $s", "@FDN #a"},
         {5 * kOne, 0, 0, 0}, "", "", 1},
        {"strings", {"@FDF \"t.dat\", 6", "@FDN $s", "@FDN $t, $s"}, {0, 0, 0, 0}, "z", "y", 3},
        {"a number variable on a string row", {"@FDF \"t.dat\", 6", "@FDN #a"}, {0, 0, 0, 0}, "", "", 0},
        {"selecting again starts over", {"@FDF \"t.dat\", 2", "@FDN #a", "@FDF \"t.dat\", 2", "@FDN #b"},
         {5 * kOne, 5 * kOne, 0, 0}, "", "", 1},
        {"an empty name selects no table", {"@FDF \"t.dat\", 2", "@FDN #a", "@FDF \"\", 2", "@FDN #b"},
         {5 * kOne, 0, 0, 0}, "", "", 0},
        {"no file", {"@FDF \"none.dat\", 2", "@FDN #a"}, {0, 0, 0, 0}, "", "", 1},
    };
    for (const auto& c : cases) {
        // Store and runner are shared by all the cases, so values left by the previous one have to
        // be cleared first.
        for (const char* v : {"#a", "#b", "#c", "#d"}) g_VariableStore->SetNumberAt(0, v, 0);
        g_VariableStore->SetStringAt("", "$s", 0);
        g_VariableStore->SetStringAt("", "$t", 0);
        Run(c.lines);
        EXPECT_EQ((std::vector<int64_t>{Num("#a"), Num("#b"), Num("#c"), Num("#d")}), c.abcd) << c.what;
        EXPECT_EQ(Str("$s"), c.s) << c.what;
        EXPECT_EQ(Str("$t"), c.t) << c.what;
        EXPECT_EQ(runner->ZdtCnt, c.count) << c.what;
    }
}

TEST_F(DataTableCommands, NothingWithoutASelectedTable) {
    ScopedLogCapture log;
    // The file m.dat exists, so the untouched array comes from the missing @FDF and not from a
    // failed load.
    Run({"@FDN #a", "@FRA \"m.dat\", #arr[0]"});
    EXPECT_EQ(Num("#a"), 0);
    EXPECT_EQ(Arr(), std::vector<int64_t>(6, 0));
    EXPECT_EQ(runner->ZdtCnt, 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DataTableCommands, CharacterMapsFillAnArrayFromItsElement) {
    // Writing starts at element 2, so 2, 1, 3 land in elements 2 to 4 and the others keep their 0.
    Run({"@FDF \"t.dat\", 2", "@FDN #a", "@FRA \"m.dat\", #arr[2]", "@FDN #b"});
    EXPECT_EQ(Arr(), (std::vector<int64_t>{0, 0, 2 * kOne, kOne, 3 * kOne, 0}));
    // The map left the selected row where it was.
    EXPECT_EQ(Num("#b"), 6 * kOne);
}

TEST_F(DataTableCommands, ALoadedGameReadsOnWhereItStood) {
    struct Case { int row; std::string reads; int64_t number; std::string text; } cases[] = {
        {2, "@FDN #a, #b", 7 * kOne, ""},
        {6, "@FDN $s", 0, "y"},
    };
    for (const auto& c : cases) {
        Run({"@FDF \"t.dat\", " + std::to_string(c.row), c.reads});
        ZSerialize saved;
        runner->SaveState(saved);
        // A new runner has no table selected, so the position can come only from the saved state.
        // Two reads of row 2 took 5 and 6, which makes 7 the next number.
        runner = std::make_unique<ZScriptRunner>();
        runner->LoadState(saved);
        EXPECT_EQ(runner->ZdtFName, "t.dat");
        int64_t n = 0;
        std::string s;
        // Only one of n and s is read, by the kind of row; the other keeps its starting value,
        // which is what the table expects for it.
        if (c.row < 5) EXPECT_TRUE(runner->m_DataTable.NextNumber(n));
        else EXPECT_TRUE(runner->m_DataTable.NextString(s));
        EXPECT_EQ(n, c.number);
        EXPECT_EQ(s, c.text);
    }
    // A count from a damaged save is no reason to read for ever.
    ZSerialize damaged;
    damaged.SetMode(true);
    damaged.Start("ZSN", 0);
    std::string name = "t.dat";
    // Row 2 has four numbers, but the count claims 2147483647 reads. Loading has to stop at the
    // end of the row instead of repeating them all.
    int32_t row = 2, count = 0x7FFFFFFF;
    damaged.Set(name, "ZdtFName");
    damaged.Set(row, "ZdtCallNum");
    damaged.Set(count, "ZdtCnt");
    damaged.End();
    runner = std::make_unique<ZScriptRunner>();
    runner->LoadState(damaged);
    // Starts at -1 to show that a failed read still writes 0, as the reads past the end of a row
    // do above.
    int64_t n = -1;
    EXPECT_FALSE(runner->m_DataTable.NextNumber(n));
    EXPECT_EQ(n, 0);
}

}  // namespace
