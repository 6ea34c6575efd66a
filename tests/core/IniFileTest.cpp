/*
 * Runs ZIniFile's getters, setters and removers, and its batching Edit, on real files, and checks
 * the exact bytes each operation leaves as well as its result. Files are written and read back
 * with the fixture's Put and Get, so the code under test never vouches for its own output. Table
 * cases get a file each, while the test for unneeded writes runs its cases in order on one shared
 * file. The last test repeats one batch of edits, first with a full disk and then with a working
 * one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/IniFile.h"
#include "core/Log.h"
#include "platform/ErrorLog.h"
#include "tests/core/DataFileFixture.h"
#include "tests/core/WriteFailure.h"

using IniFileTest = DataFileTest;

TEST_F(IniFileTest, EdgeCases) {
    // "Long=" and 600 letters make 605 bytes, more than the 510 that the long value case below
    // ends up with. The cut therefore applies to a value being set, and a line that is only
    // carried over must come back whole.
    const std::string longLine = "Long=" + std::string(600, 'x');
    std::string kanji;
    // The letter takes two bytes, so the value is 600 bytes long. The expected 508 bytes are 254
    // whole letters, and with "K=" the line has 510 bytes.
    for (int i = 0; i < 300; ++i) kanji += JP("表");
    struct Case {
        const char* what;
        std::string before;                       // file content; "\x01" for no file
        // Gets the name to ask for, which may differ in case from the name on disk.
        std::function<bool(const std::string&)> op;
        bool result;
        std::string after;                        // file content afterwards; "\x01" for no file
    } cases[] = {
        {"a later key of a common prefix",
         "System.TextFont=MS\r\nSystem.TextFontIsDefault=0\r\n",
         [](const std::string& f) {
             // Starts at a value the file does not hold, so a getter that reports success without
             // storing anything fails the case.
             int32_t v = -1;
             // The line for "System.TextFont" comes first, so comparing only the start of a key
             // would pick the wrong line. Fixed numbers carry eight decimals: 100000000 is written
             // as 1.
             return ZIniFile::GetInt(f, "System.TextFontIsDefault", v) && v == 0 &&
                    ZIniFile::SetFixed(f, "System.TextFontIsDefault", 100000000);
         },
         true, "System.TextFont=MS\r\nSystem.TextFontIsDefault=1\r\n"},
        {"blanks around = belong to key and value",
         "Key = v\r\n",
         [](const std::string& f) {
             std::string v;
             // Nothing is trimmed: the key is the four characters "Key ", and the value begins
             // with the blank after the equals sign.
             return !ZIniFile::GetString(f, "Key", v) && ZIniFile::GetString(f, "Key ", v) && v == " v";
         },
         true, "Key = v\r\n"},
        {"setting twice leaves one line", "",
         [](const std::string& f) { return ZIniFile::SetString(f, "K", "1") && ZIniFile::SetString(f, "K", "2"); },
         true, "K=2\r\n"},
        {"a value keeps everything after the first =", "K=a=b\r\n",
         [](const std::string& f) {
             std::string v;
             return ZIniFile::GetString(f, "K", v) && v == "a=b";
         },
         true, "K=a=b\r\n"},
        {"removing a doubled key removes both", "K=1\r\nOther=x\r\nK=2\r\nno equals\r\n",
         [](const std::string& f) { return ZIniFile::RemoveKey(f, "K"); }, true, "Other=x\r\nno equals\r\n"},
        {"LF-only lines read as one line", "A=1\nB=2\n",
         [](const std::string& f) {
             std::string v;
             // Only CR LF ends a line, so everything after the first equals sign, both LFs
             // included, is the value of A.
             return ZIniFile::GetString(f, "A", v) && v == "1\nB=2\n";
         },
         true, "A=1\nB=2\n"},
        {"a long line is kept, and so are the lines after it", "A=1\r\n" + longLine + "\r\nB=2\r\n",
         [](const std::string& f) {
             std::string v;
             return ZIniFile::GetString(f, "B", v) && v == "2" && ZIniFile::SetString(f, "A", "3");
         },
         true, "A=3\r\n" + longLine + "\r\nB=2\r\n"},
        {"a long value is cut on a letter boundary", "",
         [&](const std::string& f) { return ZIniFile::SetString(f, "K", kanji); },
         true, "K=" + kanji.substr(0, 508) + "\r\n"},
        {"numbers are written in the default format", "",
         [](const std::string& f) {
             int64_t v = 0;
             // -150000000 divided by 100000000 is -1.5; trailing zeros are not written.
             return ZIniFile::SetFixed(f, "N", -150000000) && ZIniFile::GetFixed(f, "N", v) && v == -150000000;
         },
         true, "N=-1.5\r\n"},
        {"integers stop at , or .", "N=12.9\r\n",
         [](const std::string& f) {
             int32_t v = 0;
             return ZIniFile::GetInt(f, "N", v) && v == 12;
         },
         true, "N=12.9\r\n"},
        {"the default removes the key", "A=1\r\nB=2\r\n",
         [](const std::string& f) {
             // A is set to its own default, so its line goes. "x" differs from the default "y", so
             // B is written.
             return ZIniFile::SetFixedUnlessDefault(f, "A", 0, 0) && ZIniFile::SetStringUnlessDefault(f, "B", "x", "y");
         },
         true, "B=x\r\n"},
        {"a key holding = is refused", "A=1\r\n",
         [](const std::string& f) { return ZIniFile::SetString(f, "B=C", "x"); }, false, "A=1\r\n"},
        {"a key holding CR LF is refused", "A=1\r\n",
         [](const std::string& f) { return ZIniFile::SetString(f, "B\r\nC", "x"); }, false, "A=1\r\n"},
        {"a value holding LF is refused", "A=1\r\n",
         [](const std::string& f) { return ZIniFile::SetString(f, "A", "x\nB=2"); }, false, "A=1\r\n"},
        {"a missing file is created by a set", "\x01",
         [](const std::string& f) { return ZIniFile::SetString(f, "A", "1"); }, true, "A=1\r\n"},
        {"a missing file stays missing on remove", "\x01",
         [](const std::string& f) { return ZIniFile::RemoveKey(f, "A"); }, false, "\x01"},
        {"getters of a missing file fail", "\x01",
         [](const std::string& f) {
             int64_t v = 7;
             // False only if the getter fails and also leaves v at 7, which is why this case
             // expects false.
             return ZIniFile::GetFixed(f, "A", v) || v != 7;
         },
         false, "\x01"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // n goes up here, so the upper-case name below uses n - 1 to mean the same file: set0.ini
        // is asked for as SET0.INI.
        std::string name = "set" + std::to_string(n++) + ".ini";
        if (c.before != "\x01") Put(name, c.before);
        ScopedLogCapture cap;
        // Existing files are named in another case than on disk.
        std::string asked = c.before == "\x01" ? name : "SET" + std::to_string(n - 1) + ".INI";
        EXPECT_EQ(c.op(asked), c.result) << c.what;
        if (c.after == "\x01")
            EXPECT_FALSE(Has(name)) << c.what;
        else
            EXPECT_EQ(Get(name), c.after) << c.what;
    }
}

// A second name for the file stays on the old file once a write replaces it,
// so the link count tells whether a set rewrote the file.
TEST_F(IniFileTest, ASetThatChangesNothingWritesNothing) {
    Put("s.ini", "A=1\r\nB=x\r\n");
    // The file now has two names and a link count of 2. A write that puts a new file in its place
    // leaves s.ini with a count of 1.
    std::filesystem::create_hard_link(m_Dir + "s.ini", m_Dir + "s.link");
    struct Case {
        const char* what;
        std::function<bool()> op;
        bool rewritten;
    } cases[] = {
        {"the same number", [] { return ZIniFile::SetFixed("s.ini", "A", 100000000); }, false},
        {"the same text", [] { return ZIniFile::SetString("s.ini", "B", "x"); }, false},
        {"removing an absent key", [] { return ZIniFile::RemoveKey("s.ini", "C"); }, false},
        {"a default that is already absent",
         [] { return ZIniFile::SetFixedUnlessDefault("s.ini", "C", 0, 0); }, false},
        {"another value", [] { return ZIniFile::SetString("s.ini", "B", "y"); }, true},
    };
    // The cases share one file, and the count does not return to 2 after a rewrite, so a case that
    // rewrites has to stay last.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.op()) << c.what;
        EXPECT_EQ(std::filesystem::hard_link_count(m_Dir + "s.ini"), c.rewritten ? 1u : 2u) << c.what;
    }
    EXPECT_EQ(Get("s.ini"), "A=1\r\nB=y\r\n");
}

TEST_F(IniFileTest, LoadNeedsANameAndAnEmptyList) {
    // The last line has no CR LF and must still be loaded.
    Put("a.ini", "A=1\r\nB");
    ZIniFile::Lines lines;
    EXPECT_FALSE(ZIniFile::Load("", lines));
    EXPECT_TRUE(ZIniFile::Load("a.ini", lines));
    EXPECT_EQ(lines, (ZIniFile::Lines{"A=1", "B"}));
    // The list still holds two lines, so a second load is refused instead of appending to them.
    // FreeLines empties it.
    EXPECT_FALSE(ZIniFile::Load("a.ini", lines));
    std::string v;
    EXPECT_EQ(ZIniFile::FindKey(lines, "B", v), -1);  // no "=": never matched
    EXPECT_EQ(ZIniFile::FindKey(lines, "A", v), 0);
    ZIniFile::FreeLines(lines);
    EXPECT_TRUE(lines.empty());
}

// An edit makes many sets with one read and one write: the file it leaves is
// the one the sets would leave one after another, and a write that fails is
// said once for the edit, where each single set says its own.
TEST_F(IniFileTest, AnEditWritesOnceAndSaysAFailedWriteOnce) {
    // These results tell whether the edit was accepted, not whether it was written, so they are
    // the same with a full disk. From the file below, A becomes 3, B goes, C=1 is added, D goes
    // because it is set to its default, and E stays absent. The refused key does not spoil the
    // rest.
    auto edit = [](ZIniFile::Edit& e) {
        EXPECT_TRUE(e.SetString("A", "3"));
        EXPECT_TRUE(e.RemoveKey("B"));
        EXPECT_TRUE(e.SetFixed("C", 100000000));
        EXPECT_TRUE(e.SetStringUnlessDefault("D", "x", "x"));
        EXPECT_TRUE(e.SetFixedUnlessDefault("E", 0, 0));
        EXPECT_FALSE(e.SetString("F\n", "refused"));
    };
    const std::string before = "A=1\r\nB=2\r\nD=old\r\n";
    Put("e.ini", before);
    {
        ScopedFullDisk full;
        CErrorLog::Clear();
        // Starts as true, so the check below proves that Save itself returned false.
        bool saved = true;
        EXPECT_EQ(CannotWriteLinesOf([&] {
                      // The Edit also ends inside the captured call, so a second message from its
                      // destructor would be caught. The message is expected to carry the name on
                      // disk, not the upper-case one asked for.
                      ZIniFile::Edit e("E.INI");
                      edit(e);
                      saved = e.Save();
                  }),
                  std::vector<std::string>{CannotWriteLine(m_Dir + "e.ini", ENOSPC)});
        EXPECT_FALSE(saved);
        EXPECT_EQ(CErrorLog::LastMessage(), CannotWriteLine(m_Dir + "e.ini", ENOSPC));
        // A failed write must leave the old content whole, neither emptied nor half written.
        EXPECT_EQ(Get("e.ini"), before);
        // Single sets each write, and each failure is said.
        EXPECT_EQ(CannotWriteLinesOf([] {
                      EXPECT_FALSE(ZIniFile::SetString("e.ini", "A", "4"));
                      EXPECT_FALSE(ZIniFile::SetFixed("e.ini", "C", 0));
                  }).size(),
                  2u);
        EXPECT_EQ(Get("e.ini"), before);
    }
    // The disk accepts writes again, as the scope of ScopedFullDisk has ended. A new Edit starts
    // from the unchanged file.
    ZIniFile::Edit e("e.ini");
    edit(e);
    EXPECT_TRUE(e.Save());
    EXPECT_EQ(Get("e.ini"), "A=3\r\nC=1\r\n");
    EXPECT_TRUE(e.Save());  // nothing changed since

    // A missing file: nothing to remove from until a set makes it.
    ZIniFile::Edit made("new.ini");
    EXPECT_FALSE(made.RemoveKey("K"));
    EXPECT_TRUE(made.SetString("K", "1"));
    EXPECT_TRUE(made.SetString("L", "2"));
    // K exists only in the Edit's memory at this point, so removing it works before anything has
    // been saved.
    EXPECT_TRUE(made.RemoveKey("K"));
    EXPECT_TRUE(made.Save());
    EXPECT_EQ(Get("new.ini"), "L=2\r\n");
}
