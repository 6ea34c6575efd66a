#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/Log.h"
#include "core/Serialize.h"
#include "platform/ErrorLog.h"
#include "script/PassedLine.h"
#include "script/ScriptFile.h"
#include "tests/core/DataFileFixture.h"
#include "tests/core/WriteFailure.h"

namespace {

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Fetches every line of the script once; the already-read flag of each.
std::vector<bool> FetchAll(ZScriptFile& f) {
    std::vector<bool> flags;
    f.Rewind();
    int command = 0, index = 0;
    bool read = false;
    while (f.FetchNextLine(command, index, &read)) flags.push_back(read);
    return flags;
}

// Installs marks for the line loader while a test runs.
struct Installed {
    explicit Installed(ZReadMarks* m) { SetScriptReadMarks(m); }
    ~Installed() { SetScriptReadMarks(nullptr); }
};

// Words of a serializer file image (little-endian), for hand-made files.
std::string Image(std::initializer_list<uint32_t> words) {
    std::string s;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    return s;
}

}  // namespace

TEST(PassedLine, RegisterIsCaseBlindAndResetsChangedScriptsOnly) {
    ZPassedLine marks;
    const int a = marks.Register("Data\\A.zsn", 3);
    const int b = marks.Register("Data\\B.zsn", 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(marks.Register("data\\a.ZSN", 3), a);
    EXPECT_EQ(marks.RegisteredName(a), "data\\a.zsn");
    // A double-byte letter whose second byte is a capital is left alone.
    const std::string kana = JP("ア") + "X.zsn";
    EXPECT_EQ(marks.RegisteredName(marks.Register(kana, 1)), JP("ア") + "x.zsn");

    marks.SetPassed(a, 2);
    marks.SetPassed(b, 0);
    // Same count: the marks stay; another count: that file's marks go.
    EXPECT_EQ(marks.Register("DATA\\A.zsn", 3), a);
    EXPECT_TRUE(marks.IsPassed(a, 2));
    EXPECT_EQ(marks.Register("Data\\A.zsn", 4), a);
    EXPECT_FALSE(marks.IsPassed(a, 2));
    EXPECT_EQ(marks.Marks(a).Size(), 4);
    EXPECT_TRUE(marks.IsPassed(b, 0));
    // A negative count registers an empty file.
    EXPECT_EQ(marks.Marks(marks.Register("n.zsn", -5)).Size(), 0);
}

TEST(PassedLine, BitsBeyondTheFileAndBadIndexes) {
    ZPassedLine marks;
    const int a = marks.Register("a.zsn", 2);
    marks.SetPassed(a, 5);   // beyond: ignored
    marks.SetPassed(a, -1);  // ignored
    EXPECT_FALSE(marks.IsPassed(a, 5));
    EXPECT_FALSE(marks.IsPassed(a, -1));
    EXPECT_EQ(marks.Marks(a).Size(), 2);

    struct Case { int index; bool set; const char* log; } cases[] = {
        {-1, false, "ZPassedLine::IsPassed -1"},
        {1, false, "ZPassedLine::IsPassed 1"},
        {7, true, "ZPassedLine::SetPassed 7"},
        {-3, true, "ZPassedLine::SetPassed -3"},
    };
    for (const auto& c : cases) {
        CErrorLog::Clear();
        if (c.set) marks.SetPassed(c.index, 0);
        else EXPECT_FALSE(marks.IsPassed(c.index, 0));
        EXPECT_EQ(CErrorLog::LastMessage(), c.log);
    }
    EXPECT_EQ(marks.FileCount(), 1);
    EXPECT_FALSE(marks.IsPassed(a, 0));
}

TEST(PassedLine, FetchedLinesReportReadTheNextTime) {
    ZPassedLine marks;
    Installed on(&marks);
    ZScriptFile script, table;
    script.LoadFromMemory("Data\\A.zsn", Lines({"one&", "@CWT 1", "two&"}), 0);
    table.LoadFromMemory("Data\\A.zan", Lines({"one&"}), 0);
    EXPECT_EQ(script.m_PassedIndex, 0);
    EXPECT_EQ(table.m_PassedIndex, -1);
    EXPECT_EQ(marks.FileCount(), 1);

    EXPECT_EQ(FetchAll(script), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(FetchAll(script), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(FetchAll(table), (std::vector<bool>{false}));
    // Loading the same script again (a jump back) keeps its marks.
    ZScriptFile again;
    again.LoadFromMemory("data\\a.zsn", Lines({"one&", "@CWT 1", "two&"}), 0);
    EXPECT_EQ(again.m_PassedIndex, 0);
    EXPECT_EQ(FetchAll(again), (std::vector<bool>{true, true, true}));
}

TEST(PassedLine, NoFileNameKeepsTheMarksForThisRunOnly) {
    ZPassedLine marks;
    marks.Register("a.zsn", 1);
    EXPECT_FALSE(marks.LoadFile());
    EXPECT_FALSE(marks.SaveFile());
    EXPECT_EQ(marks.FileCount(), 1);
}

TEST(PassedLine, DestroyedMarksAreNoLongerInstalled) {
    auto* marks = new ZPassedLine;
    SetScriptReadMarks(marks);
    delete marks;
    EXPECT_EQ(ScriptReadMarks(), nullptr);
}

class PassedLineFile : public DataFileTest {
protected:
    std::string Path() const { return m_Dir + "game.IPL"; }
};

TEST_F(PassedLineFile, MarksSurviveARestartAndAMissingFileSaysNothing) {
    {
        ScopedLogCapture cap;
        ZPassedLine first(Path());
        EXPECT_FALSE(first.LoadFile());  // the first run: no file yet
        EXPECT_TRUE(cap.Lines().empty());
        Installed on(&first);
        ZScriptFile a, b;
        a.LoadFromMemory("Data\\A.zsn", Lines({"x&", "y&", "z&"}), 0);
        b.LoadFromMemory("Data\\B.zsn", std::string(), 0);  // no lines at all
        int command = 0, index = 0;
        bool read = false;
        ASSERT_TRUE(a.FetchNextLine(command, index, &read));
        ASSERT_TRUE(first.SaveFile());
    }
    // Written whole through a temporary file that is gone afterwards.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_Dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"game.IPL"});

    ZPassedLine second(Path());
    second.Register("other.zsn", 1);
    ASSERT_TRUE(second.LoadFile());
    // The file's marks replace what was registered.
    ASSERT_EQ(second.FileCount(), 2);
    EXPECT_EQ(second.RegisteredName(0), "data\\a.zsn");
    EXPECT_EQ(second.RegisteredName(1), "data\\b.zsn");
    Installed on(&second);
    ZScriptFile a, edited;
    a.LoadFromMemory("DATA\\A.ZSN", Lines({"x&", "y&", "z&"}), 0);
    EXPECT_EQ(FetchAll(a), (std::vector<bool>{true, false, false}));
    // An edited script (another line count) starts unread.
    edited.LoadFromMemory("Data\\B.zsn", Lines({"new&"}), 0);
    EXPECT_EQ(FetchAll(edited), (std::vector<bool>{false}));
}

TEST_F(PassedLineFile, DamagedFilesAreWarnedAboutAndReplacedAtShutdown) {
    // One "IPL" block (tag word, id 0): count, then per file a string (word
    // count, words) and a bit array (bit count, words).
    const uint32_t ipl = ZSerialize::TagWord("IPL");
    auto File = [&](std::initializer_list<uint32_t> body) {
        std::vector<uint32_t> words{1, static_cast<uint32_t>(body.size() + 2), ipl, 0};
        words.insert(words.end(), body.begin(), body.end());
        std::string s;
        for (uint32_t w : words) s += Image({w});
        return s;
    };
    const uint32_t aZsn = 'a' | ('.' << 8) | ('z' << 16) | ('s' << 24);
    const uint32_t n = 'n';
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"not a serializer file", "xy"},
        {"block sizes beyond the file", Image({1, 1000, ipl, 0})},
        {"another block", Image({1, 3, ZSerialize::TagWord("VGM"), 0, 0})},
        {"empty block", File({})},
        {"file count beyond the block", File({0x40000000u, 2, aZsn, n, 3, 7})},
        {"name longer than the block", File({1, 0x7FFFFFF0u, aZsn})},
        {"name of no words", File({1, 0, 3, 7})},
        {"bit count beyond the block", File({1, 2, aZsn, n, 0xFFFFFFFFu, 7})},
        {"bit words missing", File({1, 2, aZsn, n, 40, 7})},
        {"second file cut short", File({2, 2, aZsn, n, 3, 7, 2, aZsn})},
    };
    for (const auto& c : cases) {
        Put("game.IPL", c.bytes);
        ZPassedLine marks(Path());
        marks.Register("kept.zsn", 2);
        marks.SetPassed(0, 1);
        // A warning, shown only while warnings are on.
        for (bool warnings : {false, true}) {
            SetLogShowWarning(warnings);
            ScopedLogCapture cap;
            EXPECT_FALSE(marks.LoadFile()) << c.what;
            EXPECT_EQ(cap.Contains(JP("【警告】 ") + Path() + JP(" （システム生成ファイル）を読み込めません.")),
                      warnings)
                << c.what;
            EXPECT_EQ(cap.Lines().size(), warnings ? 1u : 0u) << c.what;
        }
        SetLogShowWarning(false);
        // The run goes on with the marks it has and replaces the file at
        // shutdown, so the next run reads this run's marks.
        ASSERT_EQ(marks.FileCount(), 1) << c.what;
        EXPECT_EQ(marks.RegisteredName(0), "kept.zsn") << c.what;
        EXPECT_TRUE(marks.IsPassed(0, 1)) << c.what;
        ASSERT_TRUE(marks.SaveFile()) << c.what;
        EXPECT_NE(Get("game.IPL"), c.bytes) << c.what;
        ZPassedLine next(Path());
        ASSERT_TRUE(next.LoadFile()) << c.what;
        ASSERT_EQ(next.FileCount(), 1) << c.what;
        EXPECT_EQ(next.RegisteredName(0), "kept.zsn") << c.what;
        EXPECT_FALSE(next.IsPassed(0, 0)) << c.what;
        EXPECT_TRUE(next.IsPassed(0, 1)) << c.what;
    }
    // The same words, whole, are read.
    Put("game.IPL", File({1, 2, aZsn, n, 3, 6}));
    ZPassedLine marks(Path());
    ASSERT_TRUE(marks.LoadFile());
    ASSERT_EQ(marks.FileCount(), 1);
    EXPECT_EQ(marks.RegisteredName(0), "a.zsn");
    EXPECT_EQ(marks.Marks(0).Size(), 3);
    EXPECT_FALSE(marks.IsPassed(0, 0));
    EXPECT_TRUE(marks.IsPassed(0, 1));
    EXPECT_TRUE(marks.IsPassed(0, 2));
}

// A marks file its owner made read-only, or one on a full disk, keeps the
// earlier run's marks; one line names it and the reason.
TEST_F(PassedLineFile, AFileThatCannotBeWrittenIsKeptAndSaidOnce) {
    {
        ZPassedLine first(Path());
        first.Register("a.zsn", 2);
        first.SetPassed(0, 1);
        ASSERT_TRUE(first.SaveFile());
    }
    const std::string before = Get("game.IPL");
    ZPassedLine marks(Path());
    ASSERT_TRUE(marks.LoadFile());
    marks.Register("b.zsn", 3);
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full disk");
        std::filesystem::permissions(Path(), std::filesystem::perms(readOnly ? 0444 : 0644));
        const std::string line = CannotWriteLine(Path(), readOnly ? EACCES : ENOSPC);
        CErrorLog::Clear();
        bool saved = true;
        {
            std::optional<ScopedFullDisk> full;
            if (!readOnly) full.emplace();
            EXPECT_EQ(CannotWriteLinesOf([&] { saved = marks.SaveFile(); }), std::vector<std::string>{line});
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(CErrorLog::LastMessage(), line);
        EXPECT_EQ(Get("game.IPL"), before);
    }
}
