/*
 * Checks how script text is loaded, stepped through, copied and saved, on scripts held in memory,
 * in the proxy table and on disk. A load splits CR LF text two ways: definition lines go to a
 * store read by selecting a key and then taking values in turn, while messages, labels and
 * commands become numbered compiled lines. Fetching walks those lines from m_ExecLine; when it
 * returns false, m_End tells a finished script from one that only pauses until the next step. Read
 * marks, the warning switch and the debug window kind outlive a single script object, so the tests
 * that change them set them back at the end.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/Serialize.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "script/ScriptFile.h"
#include "tests/core/DataFileFixture.h"
#include "tests/platform/HeapMeter.h"

namespace {

// Definition numbers come back in fixed point, so a written 3 is compared as 3 * kOne.
constexpr int64_t kOne = fixed::kOne;

// Ends every entry with CR LF, the last one too; a test that needs an unterminated last line
// appends it by hand.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Takes the three letters without the '@' and reads exactly three characters, so a shorter string
// must not be passed.
int Cmd(const char* three) { return ThreeLetterIndex(three[0], three[1], three[2]); }

TEST(ScriptFile, LineKindsAndMessageBlocks) {
    ZScriptFile f;
    ScopedLogCapture cap;
    ASSERT_TRUE(f.LoadFromMemory("a.zsn", Lines({
        "; a comment",          // 1
        "text one",             // 2
        "",                     // 3: does not close the block
        "#KEY=1",               // 4: nor does a definition
        ";",                    // 5
        "text two",             // 6
        "@CWT 100",             // 7
        ":lab",                 // 8
        "ends here&",           // 9
        "asks?",                // 10
        "hash#",                // 11
        " @CWT 1",              // 12: a blank first makes it text
        "\t:x",                 // 13
        "#",                    // 14: a lone sigil is text too
        "$",                    // 15
        "last",                 // 16: the end of the file closes the block
    })));
    struct Want { int command; const char* text; int lineNo; } want[] = {
        {script_line::kMessage, "text onetext two", 6},
        {Cmd("CWT"), "@CWT 100", 7},
        {script_line::kLabel, ":lab", 8},
        {script_line::kMessage, "ends here&", 9},
        {script_line::kMessage, "asks?", 10},
        {script_line::kMessage, "hash#", 11},
        {script_line::kMessage, " @CWT 1\t:x#", 14},
        {script_line::kMessage, "$last", 16},
    };
    // Must stop the test on a mismatch: the loop below runs to LineCount() and would index past
    // want.
    ASSERT_EQ(f.LineCount(), static_cast<int>(std::size(want)));
    for (int i = 0; i < f.LineCount(); ++i) {
        EXPECT_EQ(f.LineCommand(i), want[i].command) << i;
        EXPECT_EQ(f.LineText(i), want[i].text) << i;
        EXPECT_EQ(f.LineSourceNumber(i), want[i].lineNo) << i;
    }
    // Indexes outside the script are answered with kOutOfRange or an empty text, on both sides of
    // the range.
    EXPECT_EQ(f.LineCommand(-1), script_line::kOutOfRange);
    EXPECT_EQ(f.LineSourceNumber(f.LineCount()), script_line::kOutOfRange);
    EXPECT_EQ(f.LineText(99), "");
    int64_t v = 0;
    // The definition in the middle of the message block was stored all the same.
    EXPECT_TRUE(f.GetDefNumber("#KEY", v, 0));
    EXPECT_EQ(v, kOne);
}

TEST(ScriptFile, RejectedCommandLinesAreNeverText) {
    ZScriptFile f;
    ScopedLogCapture cap;
    // Lower case, a fourth letter right after the command and a name cut short are each refused. A
    // refused line still takes up an index, so @CED stays at 3.
    f.LoadFromMemory("a.zsn", Lines({"@cwt 1", "@CWTX", "@C", "@CED"}));
    ASSERT_EQ(f.LineCount(), 4);
    EXPECT_EQ(f.LineCommand(0), script_line::kRejected);
    EXPECT_EQ(f.LineCommand(1), script_line::kRejected);
    EXPECT_EQ(f.LineCommand(2), script_line::kRejected);
    EXPECT_EQ(f.LineCommand(3), Cmd("CED"));
}

TEST(ScriptFile, LabelsAndNumberedLabels) {
    ZScriptFile f;
    ScopedLogCapture cap;
    // The indexes expected below count from ":abc" as 0, since the overlong ":abcd" leaves no
    // compiled line: 13 source lines give 12.
    f.LoadFromMemory("a.zsn", Lines({":abcd", ":abc", ":ab", "x&", ":ab", ":7", ":42", ":123", ":C34",
                                     ":A00", ":A99", ":B00", ":Z99"}));
    EXPECT_TRUE(cap.Contains(JP("長すぎるラベル(:abcd)が定義されている.")));
    EXPECT_EQ(f.FindLabel(":abcd"), f.FindLabel(":abc"));  // only four bytes count, and :abcd is no label
    EXPECT_EQ(f.FindLabel(":abc"), 0);
    EXPECT_EQ(f.FindLabel(":ab"), 1);  // the first of two
    EXPECT_EQ(f.LineCount(), 12);
    // An empty label stands for the first line, which is how a jump back to the start is written.
    EXPECT_EQ(f.FindLabel(""), 0);
    EXPECT_EQ(f.FindLabel(":zz"), -1);

    // Below 1000 the number is the label itself. From 1000 on, a letter stands for the hundreds
    // above 1000 and two digits follow: 1234 leaves 234, so C and 34, and 1099 is A99. Z99 is
    // 3599, so 3600 has no label. 8 fits the scheme but no ":8" exists.
    struct Case { int n; int line; } cases[] = {
        {7, 4}, {42, 5}, {123, 6}, {1234, 7}, {1000, 8}, {1099, 9}, {1100, 10}, {3599, 11},
        {3600, -1}, {-1, -1}, {8, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(f.FindNumberedLabel(c.n), c.line) << c.n;

    // An unknown label ends the frame at its next fetch.
    int command = 0, index = 0;
    EXPECT_EQ(f.JumpToLabel(":no"), -1);
    EXPECT_FALSE(f.FetchNextLine(command, index));
    EXPECT_TRUE(f.m_End);
}

TEST(ScriptFile, FetchStopsAtTheThousandthLineOfAStep) {
    std::string text;
    for (int i = 0; i < 1200; ++i) text += "line&\r\n";
    ZScriptFile f;
    // More lines than one step may fetch, so the limit is met long before the end of the script.
    ASSERT_TRUE(f.LoadFromMemory("a.zan", text, 0));
    int command = -9, index = -9;
    for (int i = 0; i < 999; ++i) ASSERT_TRUE(f.FetchNextLine(command, index)) << i;
    EXPECT_EQ(index, 998);
    EXPECT_EQ(command, script_line::kMessage);
    EXPECT_FALSE(f.FetchNextLine(command, index));
    EXPECT_FALSE(f.m_Break);
    EXPECT_FALSE(f.m_End);
    EXPECT_EQ(f.m_StepLines, 0);
    ASSERT_TRUE(f.FetchNextLine(command, index));  // the next step goes on at the same line
    EXPECT_EQ(index, 999);

    f.m_Break = true;
    EXPECT_FALSE(f.FetchNextLine(command, index));
    EXPECT_FALSE(f.m_Break);
    ASSERT_TRUE(f.FetchNextLine(command, index));
    EXPECT_EQ(index, 1000);

    // m_ExecLine is the line to fetch next, so 1199 still delivers the last of the 1200 lines.
    // Only the call after it sets m_End, and later calls keep failing.
    f.m_ExecLine = 1199;
    EXPECT_TRUE(f.FetchNextLine(command, index));
    EXPECT_FALSE(f.FetchNextLine(command, index));
    EXPECT_TRUE(f.m_End);
    EXPECT_FALSE(f.FetchNextLine(command, index));
}

// Stands in for the real marks and records what the loader passes. Unlike ZPassedLine it gives a
// new index on every Register and keeps the name's case, so the test sees the exact name and line
// count.
class FakeReadMarks : public ZReadMarks {
public:
    std::vector<std::string> names;
    std::set<std::pair<int, int>> passed;
    int Register(const std::string& name, int lineCount) override {
        names.push_back(name + ":" + std::to_string(lineCount));
        return static_cast<int>(names.size()) - 1;
    }
    bool IsPassed(int index, int line) override { return passed.count({index, line}) != 0; }
    void SetPassed(int index, int line) override { passed.insert({index, line}); }
};

TEST(ScriptFile, ReadMarksOfScenarioScripts) {
    FakeReadMarks marks;
    // Scripts register while they load, so the marks have to be installed before the loads below.
    SetScriptReadMarks(&marks);
    ZScriptFile script, other;
    script.LoadFromMemory("Data\\A.ZSN", Lines({"a&", "b&"}), 0);
    other.LoadFromMemory("Data\\a.zan", Lines({"a&"}), 0);
    SetScriptReadMarks(nullptr);
    ASSERT_EQ(marks.names.size(), 1u);
    EXPECT_EQ(marks.names[0], "Data\\A.ZSN:2");
    EXPECT_EQ(script.m_PassedIndex, 0);
    // Only the .zsn file was registered; -1 marks a file that takes no part in read marking.
    EXPECT_EQ(other.m_PassedIndex, -1);

    SetScriptReadMarks(&marks);
    int command = 0, index = 0;
    // Starts as true so that the false expected below can only come from the fetch writing it.
    bool read = true;
    ASSERT_TRUE(script.FetchNextLine(command, index, &read));
    EXPECT_FALSE(read);
    script.JumpToLabel("");  // back to the first line
    ASSERT_TRUE(script.FetchNextLine(command, index, &read));
    EXPECT_TRUE(read);
    read = true;
    ASSERT_TRUE(other.FetchNextLine(command, index, &read));
    EXPECT_FALSE(read);  // a file without marks
    SetScriptReadMarks(nullptr);
}

TEST(ScriptFile, EmptyFilesDirectoriesAndStartLines) {
    // A start line at or past the line count ends the script at once: 0 of 0 lines, or 2 of 2. A
    // start of -1 leaves m_End false even for a file without lines. Comment-only text counts as no
    // lines.
    struct Case { const char* name; std::string bytes; int startLine; int lines; bool ended; const char* dir; } cases[] = {
        {"a.zsn", "", 0, 0, true, ""},
        {"a.zsn", Lines({"; only", ";comments"}), 0, 0, true, ""},
        {":Default.zsn", Lines({"@CED"}), -1, 1, false, ""},
        {"Data\\s\\a.zsn", Lines({"x&", "y&"}), 1, 2, false, "Data\\s\\"},
        {"Data/s/a.zsn", Lines({"x&", "y&"}), 2, 2, true, "Data/s/"},
        {"\x95\x5C" "a.zsn", "", -1, 0, false, ""},  // 0x5C is a second byte here, not a folder
    };
    for (const auto& c : cases) {
        ZScriptFile f;
        ASSERT_TRUE(f.LoadFromMemory(c.name, c.bytes, c.startLine)) << c.name;
        EXPECT_EQ(f.LineCount(), c.lines) << c.name;
        EXPECT_EQ(f.m_End, c.ended) << c.name;
        EXPECT_EQ(f.Directory(), c.dir) << c.name;
        EXPECT_EQ(f.FileName(), c.name);
        // The stored position is checked only for starts above 0; what -1 leaves in m_ExecLine is
        // not pinned here.
        if (c.startLine > 0) {
            EXPECT_EQ(f.m_ExecLine, c.startLine);
        }
    }
    // A file that cannot be opened keeps only its name and directory, and ends at once.
    ZScriptFile missing;
    EXPECT_FALSE(missing.Load("nodir\\no_such_file.zsn", 0));
    EXPECT_EQ(missing.Directory(), "nodir\\");
    int command = 0, index = 0;
    EXPECT_FALSE(missing.FetchNextLine(command, index));
    EXPECT_TRUE(missing.m_End);
}

TEST(ScriptFile, AnOverlongLineEndsTheReadingButKeepsWhatCameBefore) {
    ScopedLogCapture cap;
    ZScriptFile f;
    // With the "&" added below this makes 99998 characters, which still load; the 99999 of tooLong
    // do not.
    const std::string fits(99997, 'a');
    const std::string tooLong(99999, 'b');
    // The file still counts as loaded: the labels, definitions and lines
    // before the long line are there; nothing after it is.
    EXPECT_TRUE(f.LoadFromMemory("long.zsn", Lines({":AB", "#NUM = 7", "first&", fits + "&", tooLong, "after&",
                                                    "#LAT = 1"}), 0));
    // The label, "first&" and the long line that fits; the definition takes no index.
    EXPECT_EQ(f.LineCount(), 3);
    EXPECT_EQ(f.FindLabel(":AB"), 0);
    int64_t num = 0, late = 0;
    EXPECT_TRUE(f.GetDefNumber("#NUM", num, 0));
    EXPECT_EQ(num, 7 * kOne);
    EXPECT_FALSE(f.GetDefNumber("#LAT", late, 0));
    EXPECT_FALSE(f.m_End);
    // The message names the source line, with definitions counted: the overlong line is the fifth.
    EXPECT_TRUE(cap.Contains("long.zsn" + JP(" の ") + "5"));

    // A message block never grows past its buffer.
    cap.Clear();
    ZScriptFile big;
    std::string many;
    // 120000 characters without a closing mark, more than one block holds; the surplus is cut and
    // logged, and the load still succeeds.
    for (int i = 0; i < 3; ++i) many += std::string(40000, 'c') + "\r\n";
    EXPECT_TRUE(big.LoadFromMemory("big.zsn", many));
    ASSERT_EQ(big.LineCount(), 1);
    EXPECT_EQ(big.LineText(0).size(), script_line::kMessageBuffer - 1);
    EXPECT_FALSE(cap.Lines().empty());
}

// A lone LF is only a note for the author: it shows while warnings are on and
// never opens the debug window by itself.
TEST(ScriptFile, AnLfOnlyLineEndIsAWarning) {
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    for (bool warnings : {false, true}) {
        SCOPED_TRACE(warnings);
        // Closed in each round so that a window held earlier cannot be mistaken for one opened by
        // this load.
        CloseDebugWindow();
        SetLogShowWarning(warnings);
        ScopedLogCapture cap;
        ZScriptFile lf;
        EXPECT_TRUE(lf.LoadFromMemory("lf.zsn", "one\ntwo\n"));
        EXPECT_EQ(lf.LineCount(), 1);  // a lone LF stays inside the line
        EXPECT_FALSE(vld::DebugWindowHeld());
        if (warnings) {
            ASSERT_EQ(cap.Lines().size(), 1u);
            EXPECT_EQ(cap.Lines()[0], JP("【警告】 ") + "lf.zsn" + JP(" の ") + "1" +
                                          JP(" 行目に LF だけの行末があります (行末は CR LF です)."));
        } else {
            EXPECT_TRUE(cap.Lines().empty());
        }
    }
    SetLogShowWarning(false);
    vld::SetDebugWindowKind(vld::DebugWindowKind::Automatic);
}

TEST(Definition, StoringAndReading) {
    ScopedLogCapture cap;
    ZScriptFile f;
    // A key is the first four bytes of the line, so "#AB = 1" is stored under "#AB " with the
    // blank. A repeated key appends: #NUM ends up as 1, 2, 3. An empty place between or after
    // commas counts as 0, so "#TRL=1," holds two values, and string values keep only what stands
    // in quotes.
    f.LoadFromMemory("d.zan", Lines({
        "#NUM=1,2",
        "#NUM = 3",
        "#AB = 1",
        "$CGF=\"a.zga\",\"b,c\"",
        "$QUO = \"say \"\"hi\"\"\" , \"x\"",
        "$UNQ = abc",
        "#EMP=",
        "#TRL=1,",
        "#SEV=1,2,3,4,5,6,7",
        "#NOEQ 5",
        "#NEG=10, -5, 0.-25",
    }));
    EXPECT_TRUE(cap.Contains(JP("等号 = のない定義行があります.")));
    EXPECT_FALSE(f.HasDefinition("#NOE"));

    struct NumCase { const char* key; std::vector<int64_t> values; } numCases[] = {
        {"#NUM", {kOne, 2 * kOne, 3 * kOne}},
        {"#AB ", {kOne}},
        {"#AB", {}},  // the three-byte key is another key
        {"#EMP", {0}},
        {"#E", {}},  // two-letter keys take the '=' into their four bytes
        {"#TRL", {kOne, 0}},
        {"#NEG", {10 * kOne, -5 * kOne, -25000000}},
        {"#ZZZ", {}},
    };
    for (const auto& c : numCases) {
        f.SelectDefinition(c.key);
        std::vector<int64_t> got;
        int64_t v = 0;
        while (f.NextDefNumber(v, fixed::kUnset)) got.push_back(v);
        // The call that finds no more values stores the default it was given, which is also how
        // the loop leaves v.
        EXPECT_EQ(v, fixed::kUnset) << c.key;
        EXPECT_EQ(got, c.values) << c.key;
    }
    struct StrCase { const char* key; std::vector<std::string> values; } strCases[] = {
        {"$CGF", {"a.zga", "b,c"}},
        {"$QUO", {"say \"hi\"", "x"}},
        {"$UNQ", {""}},
    };
    for (const auto& c : strCases) {
        f.SelectDefinition(c.key);
        std::vector<std::string> got;
        std::string s;
        while (f.NextDefString(s, "none")) got.push_back(s);
        EXPECT_EQ(s, "none");
        EXPECT_EQ(got, c.values) << c.key;
    }
    // Selecting again restarts; a '#' key has no strings.
    int64_t v = 0;
    EXPECT_TRUE(f.GetDefNumber("#NUM", v, 0));
    EXPECT_TRUE(f.GetDefNumber("#NUM", v, 0));
    EXPECT_EQ(v, kOne);
    std::string s;
    EXPECT_FALSE(f.GetDefString("#NUM", s, "d"));
    EXPECT_EQ(s, "d");
}

TEST(Definition, GroupsCutShort) {
    ZScriptFile f;
    f.LoadFromMemory("grp.zan", Lines({"#SEV=1,2,3,4,5,6,7", "$TWO=\"a\",\"b\",\"c\""}));
    int64_t out[3] = {-1, -1, -1};
    f.SelectDefinition("#SEV");
    // Returns 0 for a full group, -1 for one cut short and 1 when no value is left. Seven values
    // in threes give 1 to 3, 4 to 6, and then 7 alone.
    EXPECT_EQ(f.ReadDefNumbers(out, 3), 0);
    EXPECT_EQ(f.ReadDefNumbers(out, 3), 0);
    EXPECT_EQ(out[2], 6 * kOne);
    CErrorLog::Clear();
    // Preset to -1 to show which entries the short read writes: the first missing one becomes 0
    // and the one after it keeps -1.
    out[1] = out[2] = -1;
    EXPECT_EQ(f.ReadDefNumbers(out, 3), -1);
    EXPECT_EQ(out[0], 7 * kOne);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], -1);  // later entries are not touched
    EXPECT_EQ(CErrorLog::LastMessage(), "grp.zan" + JP(" の定義行 ") + "#SEV" + JP(" の引数の個数が不正."));
    EXPECT_EQ(f.ReadDefNumbers(out, 3), 1);

    CErrorLog::Clear();
    f.SelectDefinition("#ABS");
    out[0] = -1;
    // An absent key reads like a used-up one: the first entry is zeroed and nothing is logged,
    // unlike a group cut short.
    EXPECT_EQ(f.ReadDefNumbers(out, 3), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(CErrorLog::LastMessage(), "");

    std::string strs[2];
    f.SelectDefinition("$TWO");
    EXPECT_EQ(f.ReadDefStrings(strs, 2), 0);
    // Only "c" is left for two places, so the missing string is emptied and the result is -1.
    EXPECT_EQ(f.ReadDefStrings(strs, 2), -1);
    EXPECT_EQ(strs[0], "c");
    EXPECT_EQ(strs[1], "");
}

TEST(Definition, TextFunctions) {
    uint32_t u = 77;
    // Blanks between digits are skipped and the first other character stops the number. The result
    // is the count of characters used, 3 here; with 0 the output is left alone.
    EXPECT_EQ(ParseUInt("1 2x", u), 3u);
    EXPECT_EQ(u, 12u);
    u = 77;
    EXPECT_EQ(ParseUInt("a1", u), 0u);
    EXPECT_EQ(u, 77u);

    struct HexCase { const char* text; bool stored; uint32_t rgb, bgr; } hexCases[] = {
        {" ff8000", true, 0xFF8000, 0x0080FF},
        {"FF 80 0 0", true, 0xFF8000, 0x0080FF},
        {"ff800", false, 0, 0},
        {"12345g", false, 0, 0},
        {"abcdef", true, 0xABCDEF, 0xEFCDAB},
    };
    for (const auto& c : hexCases) {
        // The 5 shows through when fewer than six hex digits are found, since a failed parse must
        // not touch its output.
        uint32_t rgb = 5, bgr = 5;
        ParseHexColor(c.text, rgb);
        ParseHexColorBgr(c.text, bgr);
        EXPECT_EQ(rgb, c.stored ? c.rgb : 5u) << c.text;
        EXPECT_EQ(bgr, c.stored ? c.bgr : 5u) << c.text;
    }

    // The stem keeps its dot, so a new extension can be appended directly, and the extension comes
    // back in lower case. Bytes are read as double-byte text: the 0x5C after 0x95 is no folder
    // mark, and the 0x41 after 0x83 is not lowered as a capital A.
    struct PathCase { std::string path, dir, stem, ext; } pathCases[] = {
        {"a.txt", "", "a.", "txt"},
        {"Data\\s\\A.ZSN", "Data\\s\\", "Data\\s\\A.", "zsn"},
        {"dir.d/file", "dir.d/", "dir.", ""},
        {"game.exe", "", "game.", "exe"},
        {"noext", "", "noext", ""},
        {"\x95\x5C" "a.Zg", "", "\x95\x5C" "a.", "zg"},
        {"x\\\x95\x5C.\x83\x41", "x\\", "x\\\x95\x5C.", "\x83\x41"},
    };
    for (const auto& c : pathCases) {
        EXPECT_EQ(PathDirectory(c.path), c.dir) << c.path;
        EXPECT_EQ(PathWithoutExtension(c.path), c.stem) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.ext) << c.path;
    }

    std::string out;
    // Only quoted pieces are collected, so x and y are dropped and the comma inside the quotes
    // does not end the field. The result, 10, is the offset of the comma that does.
    EXPECT_EQ(ParseCsvField("x\"a,b\"y\"c\",next", out), 10u);
    EXPECT_EQ(out, "a,bc");
    // A doubled quote inside a piece gives one quote character, and separate pieces are joined
    // without a gap.
    EXPECT_EQ(ExtractQuotedText("<a \"x\"\"y\" b \"z\">"), "x\"yz");
    // Long text is cut at 983 bytes, so callers cannot rely on getting the whole of it.
    EXPECT_EQ(ExtractQuotedText("\"" + std::string(2000, 'q') + "\"").size(), 983u);
    EXPECT_EQ(ExtractQuotedText("\"\x95"), "\x95");  // a lone lead byte at the end
}

TEST(ScriptFile, CopiesKeepTheirOwnSelection) {
    ZScriptFile a;
    a.LoadFromMemory("c.zan", Lines({"#KEY=1,2", "x&", ":l", "y&"}));
    a.SelectDefinition("#KEY");
    int64_t v = 0;
    a.NextDefNumber(v, 0);
    ZScriptFile b = a;
    a = ZScriptFile();  // the source is gone; b reads its own copy
    EXPECT_TRUE(b.NextDefNumber(v, 0));
    EXPECT_EQ(v, 2 * kOne);

    std::vector<ZScriptFile> frames;
    for (int i = 0; i < 20; ++i) frames.push_back(b);  // moves while the vector grows
    // b has already read both values, and its copies inherit that place in the list, so nothing is
    // left until the key is selected again.
    EXPECT_FALSE(frames[3].NextDefNumber(v, -1));
    frames[3].SelectDefinition("#KEY");
    EXPECT_TRUE(frames[3].NextDefNumber(v, 0));

    ZScriptFile c;
    // The second argument is the copy's own start line: 2 of the 3 lines "x&", ":l" and "y&", so
    // it is not at the end.
    c.CopyFrom(b, 2);
    EXPECT_EQ(c.FileName(), "c.zan");
    EXPECT_EQ(c.LineCount(), 3);
    EXPECT_EQ(c.m_ExecLine, 2);
    EXPECT_FALSE(c.m_End);
    EXPECT_EQ(c.FindLabel(":l"), 1);
    // Copying onto itself must not drop the lines first; only the position changes, and 5 lies
    // past the 3 lines.
    c.CopyFrom(c, 5);
    EXPECT_TRUE(c.m_End);
    EXPECT_EQ(c.LineCount(), 3);

    // Copies share the compiled lines; loading the source again, or clearing
    // it, leaves the copy's lines as they were.
    b.LoadFromMemory("d.zan", Lines({"@CWT 5"}));
    EXPECT_EQ(b.LineCount(), 1);
    EXPECT_EQ(c.LineCount(), 3);
    EXPECT_EQ(c.LineText(2), "y&");
    c.Clear();
    EXPECT_EQ(frames[3].LineText(0), "x&");
    EXPECT_EQ(b.LineText(0), "@CWT 5");
}

TEST(ScriptFile, FrameBlockRoundTrip) {
    ZProxyFiles& table = ZProxyFiles::Instance();
    const int entry = table.FindOrAddProxyFile(":frametest.zsn");
    for (const char* line : {"one&", ":lab", "two&", "three&"}) table.AppendProxyLine(entry, line);

    ZScriptFile f;
    // The table entry was added in lower case and is still found under this spelling, while
    // FileName() keeps the spelling of the caller.
    ASSERT_TRUE(f.Load(":FrameTest.zsn", 2));
    EXPECT_EQ(f.LineCount(), 4);
    f.Argument = {ZValue::Number(5), ZValue::String("s")};
    f.SubCallArg = {ZValue::Reference("#a", 3)};
    f.SubCallRet = {ZValue::String("r")};

    ZSerialize ser;
    // The number is the block's id, so a frame is found again only under the id it was saved with.
    f.SaveFrame(ser, 1);
    ZScriptFile g;
    ASSERT_TRUE(g.LoadFrame(ser, 1));
    EXPECT_EQ(g.FileName(), ":FrameTest.zsn");
    // Position, lines and labels come back along with the three value lists, so the restored frame
    // can go on from "two&".
    EXPECT_EQ(g.m_ExecLine, 2);
    EXPECT_EQ(g.LineCount(), 4);
    EXPECT_EQ(g.FindLabel(":lab"), 1);
    EXPECT_EQ(g.Argument, f.Argument);
    EXPECT_EQ(g.SubCallArg, f.SubCallArg);
    EXPECT_EQ(g.SubCallRet, f.SubCallRet);

    ZScriptFile h;
    EXPECT_FALSE(h.LoadFrame(ser, 7));  // no such block
}

class ScriptFileOnDisk : public DataFileTest {};

TEST_F(ScriptFileOnDisk, LoadsByNameThroughTheResourceReader) {
    Put("data/s/a.zsn", Lines({"#DIV=2,3", "hello&", "@CED"}) + "tail");
    ZScriptFile f;
    // The file is found although case and separators differ from the path on disk; Directory()
    // returns the text as it was asked for.
    ASSERT_TRUE(f.Load("Data\\S\\A.zsn", 0));
    EXPECT_EQ(f.Directory(), "Data\\S\\");
    ASSERT_EQ(f.LineCount(), 3);
    EXPECT_EQ(f.LineText(0), "hello&");
    EXPECT_EQ(f.LineText(2), "tail");
    EXPECT_EQ(f.LineSourceNumber(2), 4);
    int64_t v = 0;
    EXPECT_TRUE(f.GetDefNumber("#DIV", v, 0));
    EXPECT_EQ(v, 2 * kOne);

    ScopedLogCapture cap;
    Put("long.zsn", Lines({"ok&", std::string(99997, 'y') + "&", std::string(99999, 'x'), "never&"}));
    ZScriptFile g;
    EXPECT_TRUE(g.Load("long.zsn"));  // loaded up to the long line
    EXPECT_EQ(g.LineCount(), 2);
    EXPECT_TRUE(cap.Contains("long.zsn" + JP(" の ") + "3"));
}

}  // namespace

// A large game's scripts hold hundreds of thousands of command lines; a
// compiled line must cost about what its text does, not kilobytes, or such a
// game needs gigabytes. The peak counts the load itself, where a growing line
// list once copied every line.
TEST(ScriptFile, ACompiledCommandLineCostsAboutWhatItsTextDoes) {
    struct Case {
        const char* line;
        int64_t most;  // bytes per line, peak of the load included
    };
    const Case cases[] = {
        {"@CFM #i = #i + 1", 160},
        {"@CWT 100", 140},
        {"@LLP 1, 0, 0, \"bg\\room.png\"", 240},
        {"@LPA 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", 320},
    };
    // Enough lines to spread the fixed cost of one script object so thin that the quotient is
    // about the cost of a line.
    constexpr int kLines = 20000;
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < kLines; ++i) text.append(c.line).append("\r\n");
        HeapMeter heap;
        {
            ZScriptFile f;
            ASSERT_TRUE(f.LoadFromMemory("big.zsn", text, 0)) << c.line;
            EXPECT_EQ(f.LineCount(), kLines) << c.line;
            // Taken while f is alive, since its compiled lines go away with the scope.
            heap.Sample();
        }
        // For the first case the peak must stay under 20000 * 160 = 3200000 bytes.
        EXPECT_LT(heap.Most() / kLines, c.most) << c.line;
    }
}
