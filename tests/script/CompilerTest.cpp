/*
 * Checks how a script line such as "@CWT 500" is turned into a command and its arguments.
 * Three-letter names map to slots of a command table, whose signature strings give the letter and
 * the required number of arguments. CompileLine fills a ZScriptLine from these and logs what does
 * not fit; CompileArguments later turns its arguments into values against a variable store.
 * Constant arguments are folded in the first step, while those that read variables wait for the
 * second, so the store's contents matter only then. Log output is caught by a ScopedLogCapture,
 * which has to exist before the lines under test are compiled.
 */
#include <gtest/gtest.h>

#include "core/Log.h"
#include "script/Compiler.h"
#include "script/Variables.h"

namespace {

// Slot index of a command name, so that the tables below can name commands instead of giving
// numbers.
int Cmd(const char* three) { return ZCommandTable::IndexOf(three); }

}  // namespace

TEST(CommandTable, EverySignatureRowFillsItsSlot) {
    const ZCommandTable& t = ZCommandTable::Instance();
    int commands = 0;
    for (int i = 0; i < ZCommandTable::kSlotCount; ++i)
        if (t.IsCommand(i)) ++commands;
    EXPECT_EQ(commands, 124);  // one slot per row, no name twice
    // An empty signature belongs to a command that takes no arguments, while "-" marks a slot
    // without a command.
    struct Case { const char* name; const char* signature; } cases[] = {
        {"CFM", " A."}, {"CSA", " aNN."}, {"CIF", " NS"}, {"CED", ""}, {"CCW", ""},
        {"SBR", "A."}, {"SBA", "a."}, {"SBG", "a."}, {"AER", "N."},
        {"LPA", " NNNNNNNNNNN"}, {"ANV", " NNn"}, {"FRS", " Ss"}, {"MCS", ""},
        {"SEF", " NN"}, {"LDB", " NNSN."}, {"AAA", "-"}, {"ZZZ", "-"}, {"CWX", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(t.Signature(Cmd(c.name)), c.signature) << c.name;
    // IndexOf gives -1 for a name it cannot place, so Signature must accept that index, and one
    // past the last slot, and answer as for an empty slot.
    EXPECT_EQ(t.Signature(-1), "-");
    EXPECT_EQ(t.Signature(ZCommandTable::kSlotCount), "-");
    // The name is read as a base 26 number with A as 0: BAA is 1 * 676, and ZZZ is 25 * 676 + 25 *
    // 26 + 25 = 17575. Lower case letters have no index.
    EXPECT_EQ(Cmd("BAA"), 676);
    EXPECT_EQ(Cmd("ZZZ"), 17575);
    EXPECT_EQ(Cmd("cwt"), -1);
}

// A leading blank makes the listed letters required; without it, as in "A.", none are. A closing
// dot lets the last letter repeat without a surplus, so " NS." needs 2 arguments and reads a
// fourth one as S.
TEST(CommandTable, ArgumentLettersAndRequiredCounts) {
    struct Case { const char* sig; int required; const char* letters; } cases[] = {
        // the letter of each argument from 0; ! marks the first surplus one
        {" NS.", 2, "NSSSS"}, {" A.", 1, "AAAA"}, {"A.", 0, "AAA"}, {" N", 1, "N!"},
        {" aNN.", 3, "aNNNN"}, {" NNNNNNNNNNN", 11, "NNNNNNNNNNN!"}, {"", 0, "!"},
        {" NNSN.", 4, "NNSNN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RequiredArgCount(c.sig), c.required) << c.sig;
        const std::string expected = c.letters;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            bool surplus = false;
            char l = ArgLetterAt(c.sig, static_cast<int>(k), &surplus);
            EXPECT_EQ(surplus, expected[k] == '!') << c.sig << " " << k;
            // A surplus argument has no letter, which is reported as 0 beside the flag.
            EXPECT_EQ(l, expected[k] == '!' ? 0 : expected[k]) << c.sig << " " << k;
        }
    }
}

TEST(Compiler, CommandLinesAgainstTheirSignatures) {
    InstallLineCompiler();
    const std::string few = JP("引数が少なすぎます.");
    const std::string many = JP("引数が多すぎます.");
    const std::string unknown = JP("未知の命令が存在します.");
    const std::string blank = JP("命令と引数の間に空白がありません.");
    const std::string bad = JP("引数が不適切です.");
    // The argument count is what the line keeps even after an error: "@CJC 1" is too short but
    // still holds its one argument. A rejected line, a label and a message hold none.
    struct Case {
        const char* text;
        int command;
        std::size_t args;
        std::string message;  // "" = no line logged at all
        bool arrow;           // the source line follows as an arrow line
    } cases[] = {
        {"@CED 5", Cmd("CED"), 0, "", false},
        {"@CED", Cmd("CED"), 0, "", false},
        {"@SBR", Cmd("SBR"), 0, "", false},
        {"@CWT 500", Cmd("CWT"), 1, "", false},
        {"@CWT", Cmd("CWT"), 0, few, true},
        {"@CWT ", Cmd("CWT"), 0, few, true},
        {"@CJC 1", Cmd("CJC"), 1, few, true},
        {"@CWT 1,2", Cmd("CWT"), 2, many, false},
        {"@CWTX 1", script_line::kRejected, 0, blank, false},
        {"@cwt 1", script_line::kRejected, 0, unknown, true},
        {"@XYZ 1", script_line::kRejected, 0, unknown, true},
        {"@CW", script_line::kRejected, 0, unknown, true},
        {"@CLS $a", Cmd("CLS"), 1, bad, true},
        {"@CWT \"x\"", Cmd("CWT"), 1, bad, true},
        {"@CWC 3", Cmd("CWC"), 1, bad, true},
        {"@CIF 1,\"x\"", Cmd("CIF"), 2, "", false},
        {":abc", script_line::kLabel, 0, "", false},
        {"Hello @CWT 1", script_line::kMessage, 0, "", false},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that a message logged by an earlier line cannot satisfy
        // this one.
        ScopedLogCapture cap;
        ZScriptLine line;
        CompileLine(c.text, 7, line);
        EXPECT_EQ(line.m_Command, c.command) << c.text;
        EXPECT_EQ(line.Args().size(), c.args) << c.text;
        EXPECT_EQ(line.Source(), c.text);
        EXPECT_EQ(line.m_LineNo, 7);
        if (c.message.empty()) {
            EXPECT_TRUE(cap.Lines().empty()) << c.text << ": " << (cap.Lines().empty() ? "" : cap.Lines()[0]);
            continue;
        }
        ASSERT_FALSE(cap.Lines().empty()) << c.text;
        EXPECT_TRUE(cap.Contains(JP("【エラー】 ") + c.message)) << c.text;
        // The arrow line carries the line number padded to three digits, 7 as [007], and then the
        // source text.
        EXPECT_EQ(cap.Contains(JP("→ ") + "[007] " + c.text), c.arrow) << c.text;
    }
    // The missing blank logs the line itself as an error line first.
    ScopedLogCapture cap;
    ZScriptLine line;
    CompileLine("@CWTX 1", 3, line);
    // Two lines: the source as an error, then the message about the blank.
    ASSERT_EQ(cap.Lines().size(), 2u);
    EXPECT_EQ(cap.Lines()[0], JP("【エラー】 ") + "@CWTX 1");
    // A surplus argument is kept, with letter 0.
    CompileLine("@CWT 1,2", 3, line);
    ASSERT_EQ(line.Args().size(), 2u);
    EXPECT_EQ(line.Args()[0].m_Letter, 'N');
    EXPECT_EQ(line.Args()[1].m_Letter, 0);
}

TEST(Compiler, ConstantArgumentsFoldAtLoad) {
    ScopedLogCapture cap;
    ZScriptLine line;
    CompileLine("@CSA #a[2],3,1+1", 1, line);
    EXPECT_TRUE(cap.Lines().empty());
    ASSERT_EQ(line.Args().size(), 3u);
    for (const auto& a : line.Args()) {
        // Folding leaves a single finished value in m_Rpn: 1+1 is stored as 2, and #a[2] as a
        // reference to element 2, since its index is constant.
        EXPECT_TRUE(a.m_Folded);
        EXPECT_EQ(a.m_Rpn.size(), 1u);
    }
    EXPECT_EQ(line.Args()[0].m_Rpn[0], ZValue::Reference("#a", 2));
    EXPECT_EQ(line.Args()[0].m_VarName, "#a");
    EXPECT_EQ(line.Args()[1].m_Rpn[0], ZValue::Number(3 * fixed::kOne));
    EXPECT_EQ(line.Args()[2].m_Rpn[0], ZValue::Number(2 * fixed::kOne));

    // Folded values are taken as they stand at run time, on any store.
    ZVariableStore store;
    // Nothing is defined in this store, not even #a, so a correct result shows that the folded
    // reference is passed on without a lookup.
    std::vector<ZValue> out;
    CompileArguments(line, store, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], ZValue::Reference("#a", 2));
    EXPECT_EQ(out[2], ZValue::Number(2 * fixed::kOne));
}

TEST(Compiler, VariableArgumentsAreEvaluatedWhenTheLineRuns) {
    ZVariableStore store;
    store.DefineWork("#a", 5);
    store.DefineWork("#i", 1);
    store.DefineWork("$s", 1);
    store.SetNumberAt(3 * fixed::kOne, "#i", 0);
    store.SetStringAt("ab", "$s", 0);

    ScopedLogCapture cap;
    ZScriptLine cls, wt, mix;
    CompileLine("@CLS #a[#i]", 1, cls);
    CompileLine("@CWT #i", 2, wt);
    CompileLine("@CIF #i*2,$s+\"c\"", 3, mix);
    EXPECT_TRUE(cap.Lines().empty());
    ASSERT_EQ(cls.Args().size(), 1u);
    // The index #i is known only at run time, so the reference cannot be folded.
    EXPECT_FALSE(cls.Args()[0].m_Folded);

    std::vector<ZValue> out;
    CompileArguments(cls, store, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], ZValue::Reference("#a", 3));
    // The same compiled line must follow the change: #a[3] becomes #a[1] without compiling again.
    store.SetNumberAt(1 * fixed::kOne, "#i", 0);
    CompileArguments(cls, store, out);
    EXPECT_EQ(out[0], ZValue::Reference("#a", 1));

    // One variable stays a reference for the handler to resolve.
    CompileArguments(wt, store, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], ZValue::Reference("#i", 0));

    CompileArguments(mix, store, out);
    ASSERT_EQ(out.size(), 2u);
    // #i is 1 by now, so #i*2 gives 2 and not 6.
    EXPECT_EQ(out[0], ZValue::Number(2 * fixed::kOne));
    EXPECT_EQ(out[1], ZValue::String("abc"));
    // The capture is still active, so this covers the evaluation as well as the compiling.
    EXPECT_TRUE(cap.Lines().empty());
}

TEST(Compiler, ArgumentsKeepTheirValuesAtAnyCountAndSize) {
    ZVariableStore store;
    store.DefineWork("#i", 1);
    store.DefineWork("$s", 1);
    store.SetNumberAt(3 * fixed::kOne, "#i", 0);
    store.SetStringAt("ab", "$s", 0);
    const std::string longText(300, 'x');
    // The text is a std::string because one case holds a zero byte, which a C string would end at;
    // hence the explicit lengths 5 with the quotes and 3 without. A doubled quote inside a string
    // stands for one quote.
    struct Case { std::string text; ZValue value; bool folded; } cases[] = {
        {"\"\"", ZValue::String(""), true},
        {"\"a\"\"b\"", ZValue::String("a\"b"), true},
        {"\"" + longText + "\"", ZValue::String(longText), true},
        {std::string("\"a\0b\"", 5), ZValue::String(std::string("a\0b", 3)), true},
        {"-5", ZValue::Number(-5 * fixed::kOne), true},
        {"999999999.99999999", ZValue::Number(fixed::kMax), true},
        {"-999999999.99999999", ZValue::Number(-fixed::kMax), true},
        {"#i", ZValue::Reference("#i", 0), false},
        {"#i * -2", ZValue::Number(-6 * fixed::kOne), false},
        {"$s + \"c\"", ZValue::String("abc"), false},
    };
    // More arguments, and a longer line, than one byte can count.
    std::string text = "@CFM ";
    // Remembers which case each argument came from. The pointers stay valid because cases is a
    // fixed array that outlives this list.
    std::vector<const Case*> order;
    for (int round = 0; round < 20; ++round)
        for (const Case& c : cases) {
            // The comma depends on order being empty, so the text is appended before the case is
            // pushed.
            text += (order.empty() ? "" : ",") + c.text;
            order.push_back(&c);
        }
    ScopedLogCapture cap;
    ZScriptLine line;
    CompileLine(text, 9, line);
    // The streamed part is evaluated only when the check fails, and then there is a first line to
    // print.
    EXPECT_TRUE(cap.Lines().empty()) << cap.Lines()[0];
    ZScriptLine copy(line);
    // A copied line must give the same source, line number and argument values as the one it was
    // made from.
    for (const ZScriptLine* l : {&line, &copy}) {
        EXPECT_EQ(l->Source(), text);
        EXPECT_EQ(l->m_LineNo, 9);
        ASSERT_EQ(l->Args().size(), order.size());
        std::vector<ZValue> out;
        CompileArguments(*l, store, out);
        ASSERT_EQ(out.size(), order.size());
        std::size_t k = 0;
        for (const ZScriptArg& arg : l->Args()) {
            EXPECT_EQ(arg.m_Letter, 'A') << k;
            EXPECT_EQ(arg.m_Folded, order[k]->folded) << order[k]->text;
            EXPECT_EQ(out[k], order[k]->value) << order[k]->text;
            ++k;
        }
    }

    // No arguments at all: a command whose arguments are ignored, and a line
    // never compiled.
    CompileLine("@CED 5", 1, line);
    EXPECT_EQ(line.Source(), "@CED 5");
    // The line object is reused, so this also shows that compiling drops the arguments of the
    // previous text.
    EXPECT_TRUE(line.Args().empty());
    EXPECT_EQ(line.Args().begin(), line.Args().end());
    const ZScriptLine none;
    EXPECT_EQ(none.Source(), "");
    // Starts with a value in it, to show that CompileArguments clears the output even when there
    // is nothing to add.
    std::vector<ZValue> out{ZValue::Number(1)};
    CompileArguments(none, store, out);
    EXPECT_TRUE(out.empty());
}
