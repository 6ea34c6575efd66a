/*
 * Checks the expression evaluator from text to result: operators, errors, variables, assignment,
 * the tokenizer's stop positions and the two number parsers. EvaluateExpression takes a text and a
 * store, and reads or writes variables through the store's four access methods. The tokenizer test
 * splits this path, filling a queue with TokenizeArgument and passing it to EvaluateRpn. Numbers
 * are fixed-point with eight decimals throughout, so 1.5 is 150000000.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "core/Log.h"
#include "script/Expression.h"

namespace {

constexpr int64_t kOne = fixed::kOne;

// A small store for the evaluator: number and string variables with elements.
class TestStore : public ZVariableAccess {
public:
    // Keyed by the name with its sign, such as "#a", then by element number.
    std::map<std::string, std::map<int64_t, int64_t>> numbers;
    std::map<std::string, std::map<int64_t, std::string>> strings;
    // Counts accesses whose value has the wrong type, so a test can tell a refused read or write
    // from one that gave 0.
    int mismatches = 0;

    int64_t GetNumber(const ZValue& v) override {
        if (v.IsNumber()) return v.m_Number;
        // Reading through the map's [] makes an absent variable or element, with the value 0.
        if (v.IsNumberRef()) return numbers[v.m_Text][v.Index()];
        ++mismatches;
        return 0;
    }
    std::string GetString(const ZValue& v) override {
        if (v.IsString()) return v.StringValue();
        if (v.IsStringRef()) return strings[v.m_Text][v.Index()];
        ++mismatches;
        return {};
    }
    void SetNumber(const ZValue& r, int64_t n) override {
        // A write needs a reference as its target; a plain number has no place to store to and is
        // counted instead.
        if (r.IsNumberRef()) numbers[r.m_Text][r.Index()] = n;
        else ++mismatches;
    }
    void SetString(const ZValue& r, const std::string& s) override {
        if (r.IsStringRef()) strings[r.m_Text][r.Index()] = s;
        else ++mismatches;
    }
};

TEST(Expression, NumericResults) {
    // Several cases fix the order of operators. Powers group from the left, so 2^3^2 is 8^2 = 64,
    // and come before the minus sign, so -2 ^ 2 is -4. Multiplication comes before %, so 7 % 4 * 2
    // is 7 % 8 = 7. Division cuts toward zero, and results too large for *, / or ^ stop at
    // fixed::kMax with their sign.
    struct Case { const char* text; int64_t want; } cases[] = {
        {"2 * (3 - 4 + 5)", 8 * kOne},
        {"(1) - 2", -kOne},
        {"2 ^ -1", kOne / 2},
        {"-2 ^ 2", -4 * kOne},
        {"2^3^2", 64 * kOne},
        {"1 / 3", 33333333},
        {"-1 / 3", -33333333},
        {"1 / 0", 0},
        {"0 / 5", 0},
        {"0.000001 / 0.0000001", 10 * kOne},
        {"2000000000 * 1", fixed::kMax},
        {"-2000000000 * 1", -fixed::kMax},
        {"1000000 / 0.00000001", fixed::kMax},
        {"-1000000 / 0.00000001", -fixed::kMax},
        {"0.5 * 0.5", 25000000},
        {"-1.5 * 2", -3 * kOne},
        {"0.00000001 * 50000000000", 500 * kOne},
        {"7 % 4 * 2", 7 * kOne},
        {"7.5 % 2", 150000000},
        {"-7.5 % 2", -150000000},
        {"7 % 0", 0},
        {"10 \\ 4", 2 * kOne},
        {"7.5 \\ 2", 3 * kOne},
        {"5 \\ 0", 0},
        {"3 < 4", kOne}, {"3 >= 4", 0}, {"4 <= 4", kOne}, {"4 == 4", kOne}, {"4 != 4", 0},
        {"1 & 0", 0}, {"2 & 3", kOne}, {"0 | 0", 0}, {"0 | 5", kOne},
        {"3 4", 4 * kOne},               // two operands without an operator keep the second
        {"\"ab\" == \"ab\"", kOne},
        {"\"ab\" != \"ab\"", 0},
        {"\"ab\" < \"b\"", 0},           // no such string operation: the whole value is 0
        {"", 0},
        {"1 +", 0},                      // too few operands
        {"10 ^ 20", fixed::kMax},        // powers are capped
        {"-10 ^ 21", -fixed::kMax},
        {"(0 - 4) ^ 0.5", 0},            // not a real number
    };
    for (const auto& c : cases) {
        ScopedLogCapture cap;
        TestStore store;
        ZValue v = EvaluateExpression(c.text, store);
        // Failed expressions must still give a number, also when their operands were strings.
        EXPECT_TRUE(v.IsNumber()) << c.text;
        EXPECT_EQ(v.m_Number, c.want) << c.text;
    }
}

TEST(Expression, ErrorsAreReported) {
    struct Case { const char* text; const char* message; } cases[] = {
        {"1 +", "数式もしくは文字式に誤りがあります."},
        {"!3", "数式もしくは文字式に誤りがあります."},
        {"1.2.3", "小数点が重複しています."},
        {"#abcd", "変数名に問題があります."},
        {"1 ~ 2", "不適切な文字が使われています."},
        {"\"a\" * 2", "数式もしくは文字式に誤りがあります."},
    };
    for (const auto& c : cases) {
        ScopedLogCapture cap;
        TestStore store;
        EvaluateExpression(c.text, store);
        // The messages are logged in CP932 while the table holds UTF-8, so the expected text is
        // converted first.
        EXPECT_TRUE(cap.Contains(vld::Utf8ToCp932(c.message))) << c.text;
    }
}

TEST(Expression, NoUndefinedBehaviourAtTheEdges) {
    // Raw operands at the extremes go in as variables (no literal can be this large).
    struct Case { const char* text; int64_t a, b, want; } cases[] = {
        {"#a % #b", INT64_MIN, -1, 0},
        {"#a \\ #b", INT64_MIN, -1, fixed::kMax},
        {"#a + #b", INT64_MAX, 1, INT64_MIN},                   // + wraps
        {"#a - #b", INT64_MIN, 1, INT64_MAX},
        {"#a * #b", INT64_MIN, INT64_MIN, fixed::kMax},
        {"#a / #b", INT64_MIN, kOne, INT64_MIN},
        {"#a / #b", INT64_MIN, -kOne, INT64_MAX},
        {"#a + #b * 0 - #b", 0, INT64_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        TestStore store;
        store.numbers["#a"][0] = c.a;
        store.numbers["#b"][0] = c.b;
        EXPECT_EQ(EvaluateExpression(c.text, store).m_Number, c.want) << c.text << " " << c.a << " " << c.b;
    }
    TestStore store;
    store.numbers["#a"][0] = INT64_MIN;
    // INT64_MIN has no positive counterpart, so its negation wraps back to itself.
    EXPECT_EQ(EvaluateExpression("-#a", store).m_Number, INT64_MIN);
}

TEST(Expression, VariablesStringsAndAssignment) {
    TestStore store;
    store.numbers["#a"][1] = 10 * kOne;
    store.numbers["#i"][0] = kOne;
    store.strings["$s"][0] = "abc";

    EXPECT_EQ(EvaluateExpression("#a[1] - 2", store).m_Number, 8 * kOne);
    // The index is itself an expression: #i is 1, so this compares #a[1], which is 10, with 10.
    EXPECT_EQ(EvaluateExpression("#a[#i] >= 10", store).m_Number, kOne);
    // A name without an index means element 0, which was not set here; only element 1 holds 10.
    EXPECT_EQ(EvaluateExpression("#a", store), ZValue::Number(0));
    EXPECT_EQ(EvaluateExpression("$s", store), ZValue::String("abc"));
    EXPECT_EQ(EvaluateExpression("\"x\" + $s + \"y\"", store), ZValue::String("xabcy"));
    EXPECT_EQ(EvaluateExpression("\"say \"\"hi\"\"\"", store), ZValue::String("say \"hi\""));
    // A double-byte letter whose second byte is a quote-free 0x5C stays whole.
    EXPECT_EQ(EvaluateExpression(std::string("\"\x95\x5C\""), store), ZValue::String("\x95\x5C"));

    // An assignment also yields the value it stored.
    EXPECT_EQ(EvaluateExpression("#a[2] = #a[1] + 1", store).m_Number, 11 * kOne);
    EXPECT_EQ(store.numbers["#a"][2], 11 * kOne);
    EXPECT_EQ(EvaluateExpression("$s[1] = \"q\" + $s", store), ZValue::String("qabc"));
    EXPECT_EQ(store.strings["$s"][1], "qabc");
    EXPECT_EQ(store.mismatches, 0);
    // a = b = 3: left-associative, so b is assigned to a, then 3 to a number.
    EvaluateExpression("#a = #i = 3", store);
    EXPECT_EQ(store.numbers["#a"][0], kOne);
    // The first assignment yields a plain number, so the second one has no variable to write to
    // and the store counts one mismatch.
    EXPECT_EQ(store.mismatches, 1);
}

TEST(Expression, TokenizerPositionsAndVariableArguments) {
    std::deque<ZValue> rpn;
    std::string name;
    ScopedLogCapture cap;
    // The result is the position just after the character that ended the argument. The comma here
    // is at 5, giving 6; an invalid character also ends it, and a text without an end mark gives
    // its length.
    EXPECT_EQ(TokenizeArgument("1 + 2, 3", false, nullptr, rpn, name), 6u);
    EXPECT_EQ(TokenizeArgument("1}rest", false, nullptr, rpn, name), 2u);
    EXPECT_EQ(TokenizeArgument("1 ~ 2", false, nullptr, rpn, name), 3u);
    EXPECT_EQ(TokenizeArgument("\x95\x5C, 1", false, nullptr, rpn, name), 2u);  // a whole letter is stepped over
    EXPECT_EQ(TokenizeArgument("12", false, nullptr, rpn, name), 2u);

    // A variable argument without an index is element 0.
    TokenizeArgument("#cnt", true, nullptr, rpn, name);
    EXPECT_EQ(name, "#cnt");
    ASSERT_EQ(rpn.size(), 1u);
    EXPECT_EQ(rpn[0], ZValue::Number(0));

    // For a variable argument the name comes back separately and rpn holds just the index
    // expression. With #i = 2 it evaluates to 3.
    EXPECT_EQ(TokenizeArgument(" $s[#i + 1], 5", true, nullptr, rpn, name), 12u);
    EXPECT_EQ(name, "$s");
    TestStore store;
    store.numbers["#i"][0] = 2 * kOne;
    EXPECT_EQ(EvaluateRpn(rpn, store).m_Number, 3 * kOne);

    // Earlier calls in this test have logged messages too, so they are dropped before the check.
    cap.Clear();
    TokenizeArgument("3", true, nullptr, rpn, name);
    EXPECT_TRUE(cap.Contains(JP("不適切な引数か、不適切な文字があります.")));
    EXPECT_TRUE(cap.Contains(JP("引数が不適切です.")));
}

TEST(Expression, ParseFixedAndParseInt) {
    // Letters are skipped and a minus counts wherever it stands, so "12abc3" is 123 and "0.-25" is
    // -0.25. A comma ends the number, decimals after the eighth are cut, and overflow stops at
    // INT64_MAX or -INT64_MAX.
    struct FixedCase { const char* text; int64_t want; } fixedCases[] = {
        {"1.5", 150000000}, {"-0.25", -25000000}, {"0.-25", -25000000}, {"12abc3", 123 * kOne},
        {"3.", 3 * kOne}, {".123456789", 12345678}, {"7,8", 7 * kOne}, {"", 0},
        {"99999999999999999999999999", INT64_MAX},
        {"-99999999999999999999999999", -INT64_MAX},
        {"92233720368.54775807", INT64_MAX}, {"92233720369", INT64_MAX},
    };
    for (const auto& c : fixedCases) EXPECT_EQ(ParseFixed(c.text), c.want) << c.text;
    // Only the first 127 bytes count.
    EXPECT_EQ(ParseFixed(std::string(126, ' ') + "12"), kOne);

    // The same minus rule holds here, but reading ends at the decimal point, so "3.9" is 3, not
    // 39.
    struct IntCase { const char* text; int32_t want; } intCases[] = {
        {"42", 42}, {"-42", -42}, {"4-2", -42}, {"3.9", 3}, {"12,5", 12}, {"x", 0},
        {"99999999999", INT32_MAX},
    };
    for (const auto& c : intCases) EXPECT_EQ(ParseInt(c.text), c.want) << c.text;
}

}  // namespace
