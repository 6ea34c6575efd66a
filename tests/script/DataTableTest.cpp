/*
 * Writes small data files and checks what ZDataTable reads back from them. SelectRow loads a file
 * if named and picks a numbered row, whose values NextNumber or NextString then hand out one after
 * another. ReadCharMap turns the letters of ">" rows into numbers, by finding each letter's place
 * in $DVL and taking the #DVN value at that place. Both ways share one loaded file, so the last
 * test mixes them on one table.
 */
#include <gtest/gtest.h>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/DataTable.h"
#include "tests/core/DataFileFixture.h"

namespace {

// Numbers are fixed-point with eight decimals, so the text 5 is read as 500000000.
constexpr int64_t kOne = 100000000;

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Reads n values in a row. Since x starts at -1, a 0 in the result shows that NextNumber stored it
// even when it returned false.
std::vector<int64_t> Numbers(ZDataTable& t, int n, std::vector<bool>* ok = nullptr) {
    std::vector<int64_t> v;
    for (int i = 0; i < n; ++i) {
        int64_t x = -1;
        const bool r = t.NextNumber(x);
        if (ok) ok->push_back(r);
        v.push_back(x);
    }
    return v;
}

std::string UndefinedLetter(const std::string& file) { return file + JP("に定義されていない配列文字があった."); }

class DataTableTest : public DataFileTest {};

TEST_F(DataTableTest, RowsAreReadFromTheirFirstValue) {
    Put("t.dat", Lines({"#DT2=5,6,7", "#DT0=1", "$DT7=\"a\",\"b\"", "#DT9=4"}));
    ZDataTable t;
    t.SelectRow("t.dat", 2);
    std::vector<bool> ok;
    EXPECT_EQ(Numbers(t, 4, &ok), (std::vector<int64_t>{5 * kOne, 6 * kOne, 7 * kOne, 0}));
    EXPECT_EQ(ok, (std::vector<bool>{true, true, true, false}));

    // The cases run in order on one table and depend on what the case before left. Row 10 gives 0,
    // 0 because row 0 held one value and is already used up.
    struct Case { const char* name; int row; std::vector<int64_t> next; } cases[] = {
        {"", 2, {5 * kOne, 6 * kOne}},        // the same row again restarts
        {"t.dat", 2, {5 * kOne, 6 * kOne}},   // so does a load of the same file
        {"", 0, {kOne, 0}},
        {"", 10, {0, 0}},                     // no new row: the old one goes on
        {"", -1, {0, 0}},
        {"t.dat", 10, {0, 0}},                // a fresh load with no row: defaults
        {"", 9, {0, 0}},                      // a string row's key is "$DT9"
        {"missing.dat", 2, {0, 0}},           // no file: empty
    };
    for (const auto& c : cases) {
        t.SelectRow(c.name, c.row);
        EXPECT_EQ(Numbers(t, 2), c.next) << c.name << " " << c.row;
    }

    t.SelectRow("t.dat", 7);
    // The starting "x" and the final "" show that a failed read clears the string.
    std::string s = "x";
    EXPECT_TRUE(t.NextString(s));
    EXPECT_EQ(s, "a");
    EXPECT_TRUE(t.NextString(s));
    EXPECT_EQ(s, "b");
    EXPECT_FALSE(t.NextString(s));
    EXPECT_EQ(s, "");
    // Even row numbers here get a "#" key and odd ones a "$" key, which is why "#DT9=4" is not
    // found as row 9.
    EXPECT_EQ(ZDataTable::RowKey(4), "#DT4");
    EXPECT_EQ(ZDataTable::RowKey(5), "$DT5");
}

TEST_F(DataTableTest, CharacterMaps) {
    const std::string kana = JP("ア");
    // In the case with "ab", "c", "a" and the one number 7, the letter a matches the first entry
    // and gives 7, while c has no number at its place and gives 0.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int64_t> out;
        bool undefined;  // a letter was reported
    } cases[] = {
        {"letters and a double-byte letter",
         {"$DVL=\"a\",\"b\",\"" + kana + "\"", "#DVN=1,2,3", ">ba" + kana + "#"}, {2 * kOne, kOne, 3 * kOne}, true},
        {"a row of > alone gives nothing", {"$DVL=\"a\"", "#DVN=1", ">", "@CED", ">a"}, {kOne}, false},
        {"letters without a number count 0, the first entry wins",
         {"$DVL=\"ab\",\"c\",\"a\"", "#DVN=7", ">aca&"}, {7 * kOne, 0, 7 * kOne}, true},
        {"undefined letters are skipped", {"$DVL=\"a\"", "#DVN=1", ">zaz"}, {kOne}, true},
        {"rows closed by a command stay apart",
         {"$DVL=\"a\",\"b\"", "#DVN=1,2", ">ab", "@CED", ">ba"}, {kOne, 2 * kOne, 2 * kOne, kOne}, false},
        {"joined lines look up the further >",
         {"$DVL=\"a\",\">\"", "#DVN=1,9", ">a", ">a"}, {kOne, 9 * kOne, kOne}, false},
        {"other message text is no row", {"$DVL=\"a\"", "#DVN=1", "a&", "x>a&"}, {}, false},
        {"an empty string matches nothing", {"$DVL=\"\",\"a\"", "#DVN=1,2", ">a"}, {2 * kOne}, false},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const auto& l : c.lines) text += l + "\r\n";
        Put("m.dat", text);
        ZDataTable t;
        // The 42 must be gone afterwards, even when no row is found and the result is empty.
        std::vector<int64_t> out{42};
        CErrorLog::Clear();
        t.ReadCharMap("m.dat", out);
        EXPECT_EQ(out, c.out) << c.what;
        if (c.undefined) EXPECT_EQ(CErrorLog::LastMessage(), UndefinedLetter("m.dat")) << c.what;
        else EXPECT_EQ(CErrorLog::LastMessage(), "") << c.what;
    }
}

TEST_F(DataTableTest, LongRowsAndTheSelectedRowSurviveAMap) {
    // A row far longer than any line buffer is read whole.
    std::string row = ">";
    // Even places hold the double-byte letter, mapped to 1, and odd places b, mapped to 2, so the
    // 3000 letters take 4500 bytes and end in a 2.
    for (int i = 0; i < 3000; ++i) row += (i % 2) ? "b" : JP("ア");
    Put("m.dat", Lines({"$DVL=\"" + JP("ア") + "\",\"b\"", "#DVN=1,2", "#DT1=10,20,30", row + "#"}));
    ZDataTable t;
    t.SelectRow("m.dat", 1);
    // Taking 10 leaves the read position in the middle of the row.
    EXPECT_EQ(Numbers(t, 1), std::vector<int64_t>{10 * kOne});
    std::vector<int64_t> out;
    t.ReadCharMap("", out);  // the file loaded last
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[0], kOne);
    EXPECT_EQ(out[2999], 2 * kOne);
    t.ReadCharMap("m.dat", out);
    EXPECT_EQ(out.size(), 3000u);
    // Reading the map does not move the row's read position.
    EXPECT_EQ(Numbers(t, 2), (std::vector<int64_t>{20 * kOne, 30 * kOne}));
    t.ReadCharMap("missing.dat", out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
