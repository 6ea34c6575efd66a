/*
 * Checks that values written into tagged blocks of 32-bit words come back unchanged, from memory
 * or through a file, and that short, damaged or mismatched data ends in a defined state instead of
 * a wild read. A block goes through SetMode, Start, a run of Set calls and End; Save and Load then
 * move whole sets of blocks to and from disk. Sample, Filled and ExpectSame serve the full round
 * trip, while WordsOf measures how much room one member takes. The last test exercises the bit
 * array alone, whose resizing rules the loaded data depends on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/BoolArray.h"
#include "core/Serialize.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "tests/core/DataFileFixture.h"

namespace {

// Every member kind of a saved object, passed through one function for both directions.
struct Sample {
    uint32_t dw = 0;
    int32_t i = 0;
    uint32_t var = 0;
    std::string s3, s4, s0;
    bool b = false;
    RECT r;
    std::vector<int32_t> vi;
    std::vector<int64_t> v64;
    std::vector<std::string> vs;
    std::vector<ZValue> vv;
    ZBoolArray bits;

    // The order of the Set calls is the format. A block stores no member names, so loading must
    // repeat the same calls in the same order; the names only serve messages and the trace.
    void Serialize(ZSerialize& z, bool save) {
        // The mode comes first because it decides whether Start makes a new block or looks for an
        // existing one.
        z.SetMode(save);
        z.Start("SMP", 7);
        z.Set(dw, "dw");
        z.Set(i, "i");
        z.SetVarName(var);
        z.Set(s3, "s3");
        z.Set(s4, "s4");
        z.Set(s0, "s0");
        z.Set(b, "b");
        z.Set(r, "r");
        z.Set(&vi, "vi");
        z.Set(&v64, "v64");
        z.Set(&vs, "vs");
        z.Set(&vv, "vv");
        z.Set(&bits, "bits");
        z.End();
    }
};

Sample Filled() {
    Sample s;
    s.dw = 0xDEADBEEF;
    s.i = -5;
    s.var = ZSerialize::TagWord("#abc");
    s.s3 = "abc";
    s.s4 = "abcd";
    s.b = true;
    s.r = RECT{-1, 2, 640, 480};
    s.vi = {1, -2, 3};
    // A negative number and the largest one, so that both 32-bit halves of an element have to
    // survive.
    s.v64 = {-150000000, INT64_MAX};
    s.vs = {"", "xyz", JP("表示")};
    s.vv = {ZValue::Number(5), ZValue::String("hi")};
    // 40 bits take two words: bit 0 is in the first, and bit 39 is bit 7 of the second.
    s.bits.Resize(40);
    s.bits.Set(0, true);
    s.bits.Set(39, true);
    return s;
}

void ExpectSame(const Sample& a, const Sample& b) {
    EXPECT_EQ(a.dw, b.dw);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.var, b.var);
    EXPECT_EQ(a.s3, b.s3);
    EXPECT_EQ(a.s4, b.s4);
    EXPECT_EQ(a.s0, b.s0);
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.vi, b.vi);
    EXPECT_EQ(a.v64, b.v64);
    EXPECT_EQ(a.vs, b.vs);
    EXPECT_EQ(a.vv, b.vv);
    // The size is compared as well as the words, since 33 and 40 bits both fill two words.
    EXPECT_EQ(a.bits.Size(), b.bits.Size());
    EXPECT_EQ(a.bits.Words(), b.bits.Words());
}

// The words one member kind takes in a block.
std::size_t WordsOf(const std::function<void(ZSerialize&)>& set) {
    ZSerialize z;
    z.SetMode(true);
    z.Start("TST");
    set(z);
    // Every block begins with its tag and its id, which are not part of the member. The size is
    // taken while the block is still open.
    std::size_t n = z.Block(0).size() - 2;
    z.End();
    return n;
}

}  // namespace

using SerializeTest = DataFileTest;

TEST(Serialize, WordCountsOfEveryMemberKind) {
    std::string s3 = "abc", s4 = "abcd", s0;
    std::vector<int32_t> vi{1, 2};
    std::vector<int64_t> v64{1, 2};
    std::vector<std::string> vs{"abc", "abcd"};
    std::vector<ZValue> vv{ZValue::Number(1)};
    ZBoolArray bits;
    bits.Resize(33);
    uint32_t dw = 1;
    int32_t i = 1;
    bool b = true;
    RECT r;
    // Sums are a count word plus the contents. Text takes length / 4 + 1 words, so at least one
    // zero byte follows it: 3 characters fit in one word, 4 need two, and an empty string still
    // takes one. The lambdas hold references to the locals above, which must outlive the table.
    struct Case { const char* what; std::function<void(ZSerialize&)> set; std::size_t words; } cases[] = {
        {"DWORD", [&](ZSerialize& z) { z.Set(dw, "x"); }, 1},
        {"int", [&](ZSerialize& z) { z.Set(i, "x"); }, 1},
        {"var name", [&](ZSerialize& z) { z.SetVarName(dw); }, 1},
        {"string of 3", [&](ZSerialize& z) { z.Set(s3, "x"); }, 1 + 1},
        {"string of 4", [&](ZSerialize& z) { z.Set(s4, "x"); }, 1 + 2},
        {"string of 0", [&](ZSerialize& z) { z.Set(s0, "x"); }, 1 + 1},
        {"bool", [&](ZSerialize& z) { z.Set(b, "x"); }, 1},
        {"RECT", [&](ZSerialize& z) { z.Set(r, "x"); }, 4},
        {"vector<int>", [&](ZSerialize& z) { z.Set(&vi, "x"); }, 1 + 2},
        {"vector<int64>", [&](ZSerialize& z) { z.Set(&v64, "x"); }, 1 + 4},
        {"vector<string>", [&](ZSerialize& z) { z.Set(&vs, "x"); }, 1 + 2 + 3},
        {"vector<ZValue>", [&](ZSerialize& z) { z.Set(&vv, "x"); }, 1 + 2 + 2},
        {"ZBoolArray of 33", [&](ZSerialize& z) { z.Set(&bits, "x"); }, 1 + 2},
    };
    for (const auto& c : cases) EXPECT_EQ(WordsOf(c.set), c.words) << c.what;

    // The bytes of a string: text, then zero bytes to the word's end.
    ZSerialize z;
    z.SetMode(true);
    z.Start("FPX", 3);
    z.Set(s4, "x");
    // The tag's first character is in the lowest byte, and a tag of three leaves the top byte
    // zero.
    EXPECT_EQ(z.Block(0)[0], static_cast<uint32_t>('F' | 'P' << 8 | 'X' << 16));
    EXPECT_EQ(z.Block(0)[1], 3u);
    // A string's count is in words, not characters: 4 / 4 + 1 = 2.
    EXPECT_EQ(z.Block(0)[2], 2u);
    EXPECT_EQ(z.Block(0)[3], static_cast<uint32_t>('a' | 'b' << 8 | 'c' << 16 | 'd' << 24));
    EXPECT_EQ(z.Block(0)[4], 0u);
}

// Tests that touch files use the fixture, under a suite name of their own, because GoogleTest does
// not let TEST and TEST_F share one.
TEST_F(SerializeTest, RoundTripThroughAFile) {
    Sample out = Filled();
    ZSerialize z;
    out.Serialize(z, true);
    Sample other;
    z.SetMode(true);
    z.Start("OTH");
    z.Set(other.i, "i");
    z.End();
    ASSERT_TRUE(z.Save("slot.s01", false));
    // File layout: N, sizes, then the words.
    std::string bytes = Get("slot.s01");
    uint32_t n = 0, size0 = 0;
    std::memcpy(&n, bytes.data(), 4);
    std::memcpy(&size0, bytes.data() + 4, 4);
    EXPECT_EQ(n, 2u);
    // Sizes in the file count words and include the tag and id.
    EXPECT_EQ(size0, z.Block(0).size());
    EXPECT_EQ(bytes.size(), 4u * (1 + 2 + z.Block(0).size() + z.Block(1).size()));

    ZSerialize in;
    // The name differs in case from the saved one and must still find the file.
    ASSERT_TRUE(in.Load("SLOT.S01", 0));
    Sample back;
    back.Serialize(in, false);  // blocks are found by tag and id, not by order
    ExpectSame(out, back);
    // Loading a block uses it up: its words are gone after End, though its slot remains.
    EXPECT_TRUE(in.Block(0).empty());
}

TEST_F(SerializeTest, OffsetFromTheFirstWordAndAppend) {
    std::string header(2048, '\0');
    header[0] = 0x00;
    // Low byte first, 0x00 and 0x08 make 0x0800, which is 2048, the header's own length.
    header[1] = 0x08;  // 2048
    Put("slot.s02", header);
    ZSerialize z;
    z.SetMode(true);
    int32_t v = 42;
    z.Start("GAM");
    z.Set(v, "v");
    z.End();
    // With true, the blocks go in at the offset held in the file's first word, and what lies
    // before it is kept.
    ASSERT_TRUE(z.Save("slot.s02", true));
    EXPECT_EQ(Get("slot.s02").substr(0, 2048), header);
    ZSerialize in;
    ASSERT_TRUE(in.Load("slot.s02", -1));
    // No SetMode here: a new object starts out loading.
    in.Start("GAM");
    int32_t got = 0;
    in.Set(got, "v");
    in.End();
    EXPECT_EQ(got, 42);
}

TEST_F(SerializeTest, LoadMismatchesWarnAndKeepGoing) {
    ZSerialize z;
    z.SetMode(true);
    z.Start("ABC");
    // Five values are saved and four read back, so v ends at 4 and one word is left over for End
    // to notice.
    for (int32_t k = 1; k <= 5; ++k) z.Set(k, "k");
    z.End();
    z.SetMode(false);
    ASSERT_TRUE(z.Start("ABC"));
    int32_t v = 0;
    for (int k = 0; k < 4; ++k) z.Set(v, "k");
    EXPECT_EQ(v, 4);
    // Cleared here so that the message checked below can only come from End.
    CErrorLog::Clear();
    z.End();
    EXPECT_NE(CErrorLog::LastMessage().find(JP("同数のロードが行われていない")), std::string::npos);

    // Past the end of a block: 0 and a warning naming the member.
    z.SetMode(true);
    z.Start("DEF");
    z.End();
    z.SetMode(false);
    ASSERT_TRUE(z.Start("DEF"));
    v = 9;
    std::string s = "keep";
    z.Set(v, "later");
    EXPECT_EQ(v, 0);
    EXPECT_NE(CErrorLog::LastMessage().find("int:later"), std::string::npos);
    z.Set(s, "str");
    EXPECT_EQ(s, "");
    z.End();

    // No such block: nothing open, members untouched.
    EXPECT_FALSE(z.Start("XYZ", 1));
    EXPECT_NE(CErrorLog::LastMessage().find("XYZ:1"), std::string::npos);
    v = 3;
    z.Set(v, "v");
    // Unlike a read past the end, which gives 0, a Set with no open block leaves the member alone.
    EXPECT_EQ(v, 3);
    EXPECT_EQ(CErrorLog::LastMessage(), "Err. ZSerialize::Set(int &)");
    // A second Start while one is open is refused.
    z.SetMode(true);
    ASSERT_TRUE(z.Start("ONE"));
    EXPECT_FALSE(z.Start("TWO"));
    // ABC and DEF still count after being loaded, and ONE is the third; the refused TWO added
    // nothing.
    EXPECT_EQ(z.BlockCount(), 3u);
}

TEST_F(SerializeTest, SaveRefusesBadBlockSets) {
    ZSerialize z;
    z.SetMode(true);
    int32_t v = 1;
    // Start accepts a repeated tag and id; it is Save that refuses the pair, before any file is
    // made.
    for (int k = 0; k < 2; ++k) {
        z.Start("DUP", 1);
        z.Set(v, "v");
        z.End();
    }
    EXPECT_FALSE(z.Save("dup.sav", false));
    EXPECT_FALSE(Has("dup.sav"));
    EXPECT_EQ(CErrorLog::LastMessage(), "Err3. ZSerialize::Save(...)");
    EXPECT_FALSE(z.Save("", false));
    // A failed write leaves the previous file as it was.
    ZSerialize ok;
    ok.SetMode(true);
    ok.Start("ONE");
    ok.Set(v, "v");
    ok.End();
    ASSERT_TRUE(ok.Save("one.sav", false));
    std::string before = Get("one.sav");
    // A directory already holds this name, so the write cannot succeed.
    std::filesystem::create_directory(m_Dir + "dir.sav");
    EXPECT_FALSE(ok.Save("dir.sav", false));
    EXPECT_EQ(Get("one.sav"), before);
}

TEST_F(SerializeTest, CorruptFilesAreRefusedAndNothingChanges) {
    auto words = [](std::vector<uint32_t> w) {
        std::string s;
        for (uint32_t x : w) s.append(reinterpret_cast<const char*>(&x), 4);
        return s;
    };
    // The wrapping case is the subtle one: 0xFFFFFFFF + 3 is 2 in 32 bits, exactly the number of
    // words that follow, so a 32-bit sum would accept it. In the last case the file's first word
    // gives offset 4096, but the file has 8 bytes.
    struct Case { const char* what; std::string bytes; int64_t offset; } cases[] = {
        {"empty", "", 0},
        {"three bytes", "abc", 0},
        {"count past the end", words({5, 2}), 0},
        {"sizes past the end", words({1, 100, 1, 2}), 0},
        {"sizes whose sum wraps", words({2, 0xFFFFFFFFu, 3, 1, 2}), 0},
        {"offset past the end", words({1, 2, 3, 4}), 64},
        {"first word past the end", words({4096, 0}), -1},
    };
    for (const auto& c : cases) {
        Put("bad.sav", c.bytes);
        ZSerialize z;
        z.SetMode(true);
        int32_t v = 5;
        z.Start("OLD");
        z.Set(v, "v");
        z.End();
        EXPECT_FALSE(z.Load("bad.sav", c.offset)) << c.what;
        ASSERT_EQ(z.BlockCount(), 1u) << c.what;
        // Tag, id and the one value: a failed load must keep the blocks already held.
        EXPECT_EQ(z.Block(0).size(), 3u) << c.what;
    }
    ZSerialize z;
    EXPECT_FALSE(z.Load("missing.sav", 0));
    EXPECT_FALSE(z.Load("", 0));
}

TEST(Serialize, CountsFromAFileAreCheckedBeforeAllocating) {
    // Each block: tag, id, a count that promises more than the block holds, one word.
    auto blockWith = [](uint32_t count) {
        ZSerialize z;
        z.SetMode(true);
        z.Start("CNT");
        z.Set(count, "count");
        uint32_t one = 1;
        z.Set(one, "one");
        z.End();
        z.SetMode(false);
        z.Start("CNT");
        return z;
    };
    // 2 is just one more than the block holds; the large ones overflow when multiplied by an
    // element's size.
    for (uint32_t count : {2u, 0x80000000u, 0xFFFFFFFFu}) {
        ZSerialize a = blockWith(count);
        std::vector<int32_t> vi{7};
        a.Set(&vi, "vi");
        EXPECT_TRUE(vi.empty());
        EXPECT_EQ(a.RemainingWords(), 1u);  // the count word is consumed, the rest stays

        ZSerialize b = blockWith(count);
        std::vector<int64_t> v64{7};
        b.Set(&v64, "v64");  // 0x80000000 doubled wraps in 32 bits
        EXPECT_TRUE(v64.empty());

        ZSerialize c = blockWith(count);
        std::vector<std::string> vs{"x"};
        c.Set(&vs, "vs");
        EXPECT_TRUE(vs.empty());
        EXPECT_EQ(CErrorLog::LastMessage(), "Err. ZSerialize::Set(vector<string> *)");

        ZSerialize d = blockWith(count);
        std::vector<ZValue> vv(3);
        d.Set(&vv, "vv");
        EXPECT_TRUE(vv.empty());

        // This count is in bits. Two bits would fit in the one word present, so 65 is used, which
        // needs three.
        ZSerialize e = blockWith(count == 2 ? 65 : count);
        ZBoolArray bits;
        bits.Resize(3);
        e.Set(&bits, "bits");
        EXPECT_EQ(bits.Size(), 0);

        ZSerialize f = blockWith(count);
        std::string s = "x";
        f.Set(s, "s");
        EXPECT_EQ(s, "");
    }
}

TEST(Serialize, BitArrayWordsPastTheSizeAreCleared) {
    ZSerialize z;
    z.SetMode(true);
    z.Start("IPL");
    uint32_t bits = 3, word = 0xFFFFFFFF;
    z.Set(bits, "bits");
    z.Set(word, "word");
    z.End();
    z.SetMode(false);
    z.Start("IPL");
    ZBoolArray a;
    z.Set(&a, "a");
    EXPECT_EQ(a.Size(), 3);
    // Only the low three bits of the full word remain, 1 + 2 + 4 = 7. Stray bits would make equal
    // arrays compare as different.
    EXPECT_EQ(a.Words(), std::vector<uint32_t>{7u});
}

TEST_F(SerializeTest, TraceFileAppendsAfterItsFirstWrite) {
    ZSerialize::SetTraceFileName("SaveData.txt");
    ZSerialize z;
    z.SetLog(true);
    z.SetMode(true);
    int32_t v = -3;
    bool b = true;
    // Logging is already on, since the block's heading line is part of the expected text.
    z.Start("GAM", 2);
    z.Set(v, "Value");
    z.Set(b, "Flag");
    z.End();
    z.SetLog(false);
    EXPECT_EQ(Get("SaveData.txt"), JP("→→ ") + "GAM[2]\n Int:Value -3\n Bol:Flag true\n");
    ZSerialize::SetTraceFileName("SaveData.txt");
}

TEST(Serialize, FixedToText) {
    // Numbers are scaled by 100000000, so 150000000 is 1.5. Trailing zeros and a bare point are
    // dropped, and the smallest step is written out without an exponent.
    EXPECT_EQ(ZSerialize::FixedToText(150000000), "1.5");
    EXPECT_EQ(ZSerialize::FixedToText(-100000000), "-1");
    EXPECT_EQ(ZSerialize::FixedToText(1), "0.00000001");
}

TEST(BoolArray, ResizeKeepsAndClearsBits) {
    ZBoolArray a;
    a.Resize(64);
    for (uint32_t i = 0; i < 64; ++i) a.Set(i, true);
    a.Resize(64);
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(a.Get(i)) << i;
    a.Resize(33);
    for (uint32_t i = 0; i < 33; ++i) EXPECT_TRUE(a.Get(i)) << i;
    a.Resize(40);
    // These bits were true before the array shrank to 33; growing again must not bring them back.
    for (uint32_t i = 33; i < 40; ++i) EXPECT_FALSE(a.Get(i)) << i;
    EXPECT_EQ(a.Words().size(), 2u);

    ZBoolArray b;
    b.Resize(10);
    // An index past the size is ignored when set and reads as false.
    b.Set(1000, true);
    EXPECT_FALSE(b.Get(1000));
    b.Set(9, true);
    // Size 0 gives up the words, so bit 9 is not there when the array grows again.
    b.Resize(0);
    EXPECT_EQ(b.Words().size(), 0u);
    b.Resize(10);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_FALSE(b.Get(i));
    b.Set(3, true);
    b.Resize(-5);  // a negative size clears
    EXPECT_EQ(b.Size(), 0);
    EXPECT_TRUE(b.Words().empty());
}
