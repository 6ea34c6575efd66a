/*
 * Drives the variable store through its public calls and compares both the values read back and
 * the exact error lines logged on the way. A read tries the current local scope first and falls
 * through to the outer ones, logging a range error where a name is declared with too few elements.
 * Numbers are fixed point, so 4 * kOne is the script's 4, while small plain values such as 9 are
 * raw units. The save tests pass the serializer through a byte image before loading, so that
 * reading starts from the same data a file would hold.
 */
#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Serialize.h"
#include "script/Variables.h"

namespace {

constexpr int64_t kOne = fixed::kOne;

// Logged when a scope knows the name but not the element. The search then goes on outwards, so the
// access may still succeed.
std::string Range(const std::string& name) {
    return JP("【エラー】 変数(") + name + JP(") の添え字が宣言された範囲を超えた.");
}
// Logged when no scope could supply the element, which includes a declared name with an index
// outside its size.
std::string Undeclared(const std::string& name) {
    return JP("【エラー】 宣言されていない変数(") + name + JP(") にアクセスした.");
}
std::string Mismatch() { return JP("【エラー】 型が一致しない."); }

// Round trip through the file image, as a save slot would.
ZSerialize Reload(ZSerialize& saved) {
    std::vector<uint8_t> image;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT macros,
    // which return nothing.
    EXPECT_TRUE(saved.BuildImage(image));
    ZSerialize loaded;
    EXPECT_TRUE(loaded.LoadFromBytes(image.data(), image.size(), 0));
    return loaded;
}

// A serializer holding one block with one int member.
ZSerialize OneIntBlock(const char* tag, int32_t value) {
    ZSerialize s;
    s.SetMode(true);
    s.Start(tag, 0);
    s.Set(value, "count");
    s.End();
    // The block is handed out as read back from its image, ready for a LoadState call.
    return Reload(s);
}

}  // namespace

// With three elements, index 2 is the last good one. The low 32 bits of 1 << 33 are all zero, so
// an index cut to 32 bits would read element 0 and log nothing, which the expected lines would
// catch.
TEST(Variables, ReadsReportRangeThenUndeclared) {
    ZVariableStore store;
    store.DefineWork("#a", 3);
    struct Case { int64_t index; std::vector<std::string> lines; } cases[] = {
        {2, {}},
        {3, {Range("#a"), Undeclared("#a")}},
        {-1, {Range("#a"), Undeclared("#a")}},
        // an index beyond 32 bits is just out of range
        {int64_t(1) << 33, {Range("#a"), Undeclared("#a")}},
    };
    for (const auto& c : cases) {
        ScopedLogCapture cap;
        EXPECT_EQ(store.GetNumber(ZValue::Reference("#a", c.index)), 0) << c.index;
        EXPECT_EQ(cap.Lines(), c.lines) << c.index;
    }
    // A name that no scope has gives the undeclared line alone, with no range line before it.
    ScopedLogCapture cap;
    EXPECT_EQ(store.GetString(ZValue::Reference("$zz", 0)), "");
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{Undeclared("$zz")});
}

TEST(Variables, LocalShadowsAndFallsThroughToOuterScopes) {
    ZVariableStore store;
    store.DefineWork("#a", 10);
    store.DefineGame("$g", 1);
    store.SetNumberAt(55 * kOne, "#a", 5);
    store.SetNumberAt(11 * kOne, "#a", 1);
    store.SetStringAt("kept", "$g", 0);

    store.PushLocalScope();
    // The local #a has two elements and the outer one ten, so index 1 is found locally and index 5
    // only outside.
    store.DefineLocal("#a", 2);
    store.SetNumberAt(7 * kOne, "#a", 1);  // writes the local element
    EXPECT_EQ(store.GetNumber(ZValue::Reference("#a", 1)), 7 * kOne);
    {
        ScopedLogCapture cap;
        // The local scope logs its range error first, then the outer #a supplies 55. A value found
        // further out does not take the error back.
        EXPECT_EQ(store.GetNumber(ZValue::Reference("#a", 5)), 55 * kOne);
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{Range("#a")});
    }
    EXPECT_EQ(store.GetString(ZValue::Reference("$g", 0)), "kept");
    store.PopLocalScope();
    // Still 11, so the 7 went into the local element and left the outer one alone.
    EXPECT_EQ(store.GetNumber(ZValue::Reference("#a", 1)), 11 * kOne);

    // The last local scope is never popped.
    store.PopLocalScope();
    // The count starts at 1, the push made it 2 and the first pop brought it back to 1; the second
    // pop changed nothing.
    EXPECT_EQ(store.LocalScopeCount(), 1u);
}

TEST(Variables, DeclaringTwiceKeepsTheFirst) {
    ZVariableStore store;
    store.DefineWork("$s", 2);
    ScopedLogCapture cap;
    store.DefineWork("$s", 9);
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{JP("【エラー】 既に宣言されている変数($s) を宣言した.")});
    // Two elements and not nine: the second declaration is logged and then dropped.
    EXPECT_EQ(store.WorkScope().Find("$s")->Strings.size(), 2u);
    // Only the first four bytes name a variable.
    EXPECT_TRUE(store.WorkScope().Has("$s"));
    store.DefineWork("#abc", 1);
    // The longer name is cut to #abc before the lookup, so names that differ only after the fourth
    // byte are the same variable.
    EXPECT_TRUE(store.WorkScope().Has("#abcdef"));
}

TEST(Variables, KindsAndResolve) {
    ZVariableStore store;
    store.DefineWork("#n", 1);
    store.DefineWork("$s", 1);
    store.SetNumber(ZValue::Reference("#n", 0), 4 * kOne);
    store.SetString(ZValue::Reference("$s", 0), "x");
    EXPECT_EQ(store.ResolveValue(ZValue::Reference("#n", 0)), ZValue::Number(4 * kOne));
    EXPECT_EQ(store.ResolveValue(ZValue::Reference("$s", 0)), ZValue::String("x"));
    EXPECT_EQ(store.ResolveValue(ZValue::String("lit")), ZValue::String("lit"));
    EXPECT_EQ(store.GetString(ZValue::String("lit")), "lit");
    // A literal is returned as it is, in raw units, without scaling by kOne.
    EXPECT_EQ(store.GetNumber(ZValue::Number(3)), 3);

    // The six calls that follow each use a wrong kind and log one mismatch line each. Reads give 0
    // or an empty text, and writes leave the variables as they were.
    ScopedLogCapture cap;
    EXPECT_EQ(store.GetNumber(ZValue::String("x")), 0);
    EXPECT_EQ(store.GetString(ZValue::Number(1)), "");
    EXPECT_EQ(store.ResolveValue(ZValue::Operator('+')), ZValue::Number(0));
    store.SetNumber(ZValue::Reference("$s", 0), 1);    // wrong sigil: nothing written
    store.SetString(ZValue::Reference("#n", 0), "y");
    store.SetNumbers(ZValue::Number(0), {1});
    EXPECT_EQ(cap.Lines(), std::vector<std::string>(6, Mismatch()));
    EXPECT_EQ(store.GetNumber(ZValue::Reference("#n", 0)), 4 * kOne);
    EXPECT_EQ(store.GetString(ZValue::Reference("$s", 0)), "x");
}

// Value i goes to element start + i, and whatever falls outside the array is dropped. From -2 the
// 1 and 2 are lost and the 3 lands in element 0; from 8 only the 1 and 2 fit. Unlike a read out of
// range, this logs nothing.
TEST(Variables, SetNumbersFromAnElement) {
    struct Case { int64_t start; std::vector<int64_t> expected; } cases[] = {
        {8, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {-2, {3, 4, 5, 0, 0, 0, 0, 0, 0, 0}},
        {0, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
        {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ZVariableStore store;
        store.DefineWork("#t", 10);
        ScopedLogCapture cap;
        store.SetNumbers(ZValue::Reference("#t", c.start), {1, 2, 3, 4, 5});
        EXPECT_TRUE(cap.Lines().empty()) << c.start;
        EXPECT_EQ(store.WorkScope().Find("#t")->Numbers, c.expected) << c.start;
    }
}

TEST(Variables, SaveStateRoundTripReplacesWorkAndLocalScopes) {
    ZVariableStore a;
    a.DefineWork("#w", 2);
    a.DefineWork("$w", 1);
    a.SetNumberAt(-5 * kOne, "#w", 1);
    a.SetStringAt("text", "$w", 0);
    a.DefineGame("#g", 1);
    a.PushLocalScope();
    a.DefineLocal("#l", 3);
    a.SetNumberAt(9, "#l", 2);
    ZSerialize s;
    a.SaveState(s);
    // There are two VLC blocks because the store starts with one local scope and the test pushed
    // another.
    ASSERT_EQ(s.BlockCount(), 4u);  // VWD, VAR, VLC 0, VLC 1
    EXPECT_EQ(s.Block(0)[0], ZSerialize::TagWord("VWD"));
    EXPECT_EQ(s.Block(1)[0], ZSerialize::TagWord("VAR"));
    // The word after the tag is the scope's index, which tells the VLC blocks apart.
    EXPECT_EQ(s.Block(3)[1], 1u);

    ZVariableStore b;
    b.DefineWork("#old", 1);  // not in the slot: gone after loading
    b.DefineGame("#g", 1);
    // The #g of the saving store is still 0, so a load that touched the game scope would overwrite
    // this value and show up below.
    b.SetNumberAt(kOne, "#g", 0);
    ZSerialize loaded = Reload(s);
    b.LoadState(loaded);
    EXPECT_FALSE(b.WorkScope().Has("#old"));
    EXPECT_EQ(b.WorkScope().VarData.size(), 2u);
    EXPECT_EQ(b.GetNumber(ZValue::Reference("#w", 1)), -5 * kOne);
    EXPECT_EQ(b.GetString(ZValue::Reference("$w", 0)), "text");
    ASSERT_EQ(b.LocalScopeCount(), 2u);
    EXPECT_EQ(b.GetNumber(ZValue::Reference("#l", 2)), 9);
    EXPECT_EQ(b.GetNumber(ZValue::Reference("#g", 0)), kOne);  // never part of a slot
}

TEST(Variables, DamagedSlotsKeepAUsableStore) {
    ZVariableStore store;
    store.DefineWork("#w", 1);
    store.SetNumberAt(3, "#w", 0);
    // No VWD block, and a local-scope count of 0.
    ZSerialize loaded = OneIntBlock("VAR", 0);
    store.LoadState(loaded);
    EXPECT_EQ(store.GetNumber(ZValue::Reference("#w", 0)), 3);
    EXPECT_EQ(store.LocalScopeCount(), 1u);
    store.DefineLocal("#x", 1);  // the current local scope exists

    // A variable count far beyond the block's words stops at the data.
    ZSerialize big = OneIntBlock("VWD", 0x7FFFFFFF);
    store.LoadState(big);
    // The old #w is gone as well: a VWD block replaces the work scope even when no variable can be
    // read from it.
    EXPECT_TRUE(store.WorkScope().VarData.empty());
}

TEST(Variables, GameScopeLoadReplacesDeclaredSizesAndKeepsOthers) {
    ZVariableStore saved;
    saved.DefineGame("#g", 5);
    saved.SetNumberAt(4 * kOne, "#g", 4);
    ZSerialize s;
    s.Clear();
    saved.SaveGameScope(s);
    ASSERT_EQ(s.BlockCount(), 1u);
    EXPECT_EQ(s.Block(0)[0], ZSerialize::TagWord("VGM"));

    ZVariableStore store;
    store.DefineGame("#g", 3);
    store.DefineGame("#h", 2);
    ZSerialize loaded = Reload(s);
    EXPECT_TRUE(store.LoadGameScope(loaded));
    // The saved size wins over the declared one, so #g grows from three elements to five and index
    // 4 can be read.
    EXPECT_EQ(store.GameScope().Find("#g")->Numbers.size(), 5u);
    EXPECT_EQ(store.GetNumber(ZValue::Reference("#g", 4)), 4 * kOne);
    // #h is not in the saved data and keeps its declaration.
    EXPECT_EQ(store.GameScope().Find("#h")->Numbers, (std::vector<int64_t>{0, 0}));

    ZSerialize empty;
    // A serializer without a VGM block is reported by the return value.
    EXPECT_FALSE(store.LoadGameScope(empty));
}
