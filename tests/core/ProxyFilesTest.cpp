/*
 * Checks a table of line-based text files kept in memory under names that begin with a colon, and
 * the reader that hands out their lines. A ZProxyFiles table starts with built-in entries; the
 * tests add entries or empty existing ones, append lines by index and read them back through a
 * ZProxyFileReader bound to that table. A changed table travels through ZSerialize blocks, while
 * an unchanged one saves only a count. Names without the colon are read from disk instead.
 */
#include <gtest/gtest.h>

#include "core/ProxyFiles.h"
#include "core/Serialize.h"
#include "tests/core/DataFileFixture.h"

namespace {
// Reads from the reader's current line up to the first nonzero code. An error ends the list just
// as the end of the file does, so callers compare the line count or the whole list.
std::vector<std::string> ReadAll(ZProxyFileReader& r) {
    std::vector<std::string> lines;
    std::string line;
    while (r.ReadLine(line) == 0) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(ProxyFiles, BuiltInFilesServedCaseInsensitively) {
    ZProxyFiles table;
    EXPECT_FALSE(table.IsModified());
    struct Case { const char* name; std::size_t lines; std::string first; std::string last; } cases[] = {
        {":DEFAULT.ZSN", 2, "@CIP 100", "@CED"},
        {":default.zsn", 2, "@CIP 100", "@CED"},
        {":Null.zan", 0, "", ""},
        // Half-width katakana are single bytes: ﾌｧｲﾙ is CC A7 B2 D9.
        {":Default.zmn", 5, "$MNS = \"\xCC\xA7\xB2\xD9(&F)\",     \".\x8F\x49\x97\xB9(&Q)\"",
         "#MNF = 0,15,  0,22,23,  0,41,42,43,  0,51,0,53,54,"},
        {":normal.ZMN", 6, "$MNS = \"\xCC\xA7\xB2\xD9(&F)\",     \".\xDB\xB0\xC4\xDE(&L)\", \".\xBE\xB0\xCC\xDE(&L)\", \".\", \".\x8F\x49\x97\xB9(&Q)\"",
         "#MNF = 0,11,12,0,15,  0,22,23,  0,31,32,0,33,34,35,  0,41,42,  0,51,0,52,53,0,54,"},
        {":two.ZDG", 12 + 18, "#TFC=0,1,100,101", "@CED"},
        {":TwoSel.zdg", 11 + 18, "#TFC=0,1,100,101,102", "@CED"},
        {":ThreeSel.zdg", 11 + 18, "#TFC=0,1,100,101,102,103", "@CED"},
        {":Four.zdg", 12 + 18, "#TFC=0,1,100,101,102,103", "@CED"},
    };
    for (const auto& c : cases) {
        ZProxyFileReader r(&table);
        ASSERT_EQ(r.Open(c.name), 0) << c.name;
        auto lines = ReadAll(r);
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        // :Null.zan exists but has no lines, and front() or back() on an empty vector is
        // undefined.
        if (!lines.empty()) {
            EXPECT_EQ(lines.front(), c.first) << c.name;
            EXPECT_EQ(lines.back(), c.last) << c.name;
        }
    }
    ZProxyFileReader r(&table);
    EXPECT_EQ(r.Open(":nothing.zan"), 7);
    EXPECT_EQ(r.Open(""), -1);
    // The choice dialogs differ where they should.
    ASSERT_EQ(r.Open(":FOUR.zdg"), 0);
    auto four = ReadAll(r);
    // Index 11 is the last of the first twelve lines and index 12 opens the other eighteen, which
    // is the 12 + 18 of the case table.
    EXPECT_EQ(four[7], "#EFC=2,10,10,1,0,200,0,0");
    EXPECT_EQ(four[11], "#BCP=1");
    EXPECT_EQ(four[12], ":2");
}

TEST(ProxyFiles, WritingAndReadingLines) {
    ZProxyFiles table;
    std::size_t before = table.m_Proxy.size();
    int i = table.FindOrAddProxyFile(":BackCG.zan");
    EXPECT_EQ(static_cast<std::size_t>(i), before);
    table.AppendProxyLineF(i, "$CGF=\"%s\",%d", "bg.bmp", 3);
    table.AppendProxyLine(i, "12345");
    // No entry has index 99; the call must change nothing, and the size check below would show an
    // added entry.
    table.AppendProxyLine(99, "ignored");
    EXPECT_TRUE(table.IsModified());
    // An existing name is emptied in place.
    int null = table.Find(":null.zan");
    EXPECT_EQ(table.FindOrAddProxyFile(":NULL.ZAN"), null);
    EXPECT_EQ(table.m_Proxy.size(), before + 1);
    EXPECT_EQ(table.FindOrAddProxyFile(""), -1);
    EXPECT_EQ(table.FindOrAddProxyFile("plain.zan"), -2);

    ZProxyFileReader r(&table);
    ASSERT_EQ(r.Open(":backcg.zan"), 0);
    char buf[6];
    EXPECT_EQ(r.ReadLine(buf, 6), 2);  // "$CGF=..." does not fit: not consumed
    std::string line;
    EXPECT_EQ(r.ReadLine(line), 0);
    EXPECT_EQ(line, "$CGF=\"bg.bmp\",3");
    // "12345" needs six bytes with its NUL. Capacity 5 gives code 2 and leaves the line in place,
    // so the next call with 6 still gets it.
    EXPECT_EQ(r.ReadLine(buf, 5), 2);  // a line exactly as long as the capacity
    EXPECT_EQ(r.ReadLine(buf, 6), 0);
    EXPECT_STREQ(buf, "12345");
    EXPECT_EQ(r.ReadLine(buf, 6), 1);
    // Only entry 0 is left, so the open reader's index now lies outside the table. That gives 3,
    // distinct from the 1 for the end of the lines.
    table.m_Proxy.resize(1);
    EXPECT_EQ(r.ReadLine(buf, 6), 3);
}

TEST(ProxyFiles, SaveStateKeepsOnlyChangedTables) {
    // Unchanged: the block holds a count of 0, and loading it keeps the table.
    ZProxyFiles fresh;
    ZSerialize z;
    fresh.SaveState(z);
    ASSERT_EQ(z.BlockCount(), 1u);
    EXPECT_EQ(z.Block(0).size(), 3u);
    ZProxyFiles target;
    // The extra entry makes the target differ from a new table, so a load that reset it would
    // change the size.
    target.FindOrAddProxyFile(":mine.zan");
    std::size_t size = target.m_Proxy.size();
    target.LoadState(z);
    EXPECT_EQ(target.m_Proxy.size(), size);

    // Changed: every entry is saved and restored, and the restored table
    // counts as changed so that the next save keeps it.
    ZProxyFiles game;
    int i = game.FindOrAddProxyFile(":LifeText.zan");
    game.AppendProxyLine(i, JP("残り"));
    ZSerialize s;
    game.SaveState(s);
    std::size_t savedWords = s.Block(0).size();
    ZProxyFiles loaded;
    loaded.LoadState(s);
    ASSERT_EQ(loaded.m_Proxy.size(), game.m_Proxy.size());
    // The entry was added as :LifeText.zan; after the round trip its name is in lower case.
    EXPECT_EQ(loaded.m_Proxy.back().FileName, ":lifetext.zan");
    EXPECT_EQ(loaded.m_Proxy.back().Lines, std::vector<std::string>{JP("残り")});
    EXPECT_TRUE(loaded.IsModified());
    ZSerialize again;
    loaded.SaveState(again);
    EXPECT_EQ(again.Block(0).size(), savedWords);  // the same entries again
}

using ProxyDiskTest = DataFileTest;

TEST_F(ProxyDiskTest, OtherNamesComeFromDisk) {
    Put("Game/Start.zsn", "line1\r\nline2");
    ZProxyFileReader r;
    ASSERT_EQ(r.Open("game\\start.ZSN"), 0);
    // An index of -1 marks a file that came from disk and has no table entry.
    EXPECT_EQ(r.FileIndex(), -1);
    EXPECT_EQ(ReadAll(r), (std::vector<std::string>{"line1", "line2"}));
    EXPECT_EQ(r.Open("game\\none.zsn"), 1);
}
