/*
 * Turns each source line into a command number plus arguments at load time, then produces the
 * argument values each time the line runs. CompileLine sorts out labels, messages and rejected
 * commands, then tokenizes the arguments and folds those without variables to a single value.
 * CompileArguments later copies the folded values and evaluates the others against the live store.
 * Both report a mismatch between signature letter and value through ReportLineError and carry on.
 */
#include "script/Compiler.h"

#include "core/Log.h"
#include "script/Variables.h"

namespace {

bool IsVariableLetter(char letter) { return letter == 'a' || letter == 'n' || letter == 's'; }

// The variable name of a variable argument has the sigil its letter asks for.
bool VariableNameFits(char letter, const std::string& name) {
    char sigil = name.empty() ? '\0' : name[0];
    switch (letter) {
    case 'a': return sigil == '#' || sigil == '$';
    case 'n': return sigil == '#';
    case 's': return sigil == '$';
    default: return true;
    }
}

// The kind a constant (or, for variable letters, its index) must have.
bool ValueFits(char letter, const ZValue& v) {
    // For a variable letter, v is the index, so even 's' wants a number here. Letters without a
    // case, including the 0 returned for a surplus argument, accept any value.
    switch (letter) {
    case 'A': return v.IsNumber() || v.IsString();
    case 'N':
    case 'a':
    case 'n':
    case 's': return v.IsNumber();
    case 'S': return v.IsString();
    default: return true;
    }
}

bool UsesVariables(const std::deque<ZValue>& rpn) {
    for (const ZValue& v : rpn)
        if (v.IsReference()) return true;
    return false;
}

const std::string& BadArgument() { return JP("引数が不適切です."); }

}  // namespace

void ReportLineError(const std::string& message, const ZScriptLine* line) {
    LogError("%s", message.c_str());
    if (line) LogTraceArrow(line->m_LineNo, std::string(line->Source()));
}

void CompileLine(const std::string& text, int lineNo, ZScriptLine& outLine) {
    // Reset comes before any test because ReportLineError reads the line number and source back
    // from outLine.
    outLine.Reset(text, lineNo);
    if (!text.empty() && text[0] == ':') {
        outLine.m_Command = script_line::kLabel;
        return;
    }
    if (text.empty() || text[0] != '@') {
        outLine.m_Command = script_line::kMessage;
        return;
    }
    // Until the name has passed every test the line is no command at all.
    outLine.m_Command = script_line::kRejected;
    // The length test keeps a short line such as "@CW" from being indexed past its end; it becomes
    // -1 and is reported as unknown.
    const int index = text.size() >= 4 ? ZCommandTable::IndexOf(text[1], text[2], text[3]) : -1;
    if (index < 0) {
        ReportLineError(JP("未知の命令が存在します."), &outLine);
        return;
    }
    if (text.size() > 4 && text[4] != ' ' && text[4] != '\t') {
        LogErrorText(text);
        LogError("%s", JP("命令と引数の間に空白がありません.").c_str());
        return;
    }
    const ZCommandTable& table = ZCommandTable::Instance();
    if (!table.IsCommand(index)) {
        ReportLineError(JP("未知の命令が存在します."), &outLine);
        return;
    }
    outLine.m_Command = index;

    const std::string_view signature = table.Signature(index);
    if (signature.size() <= 1) return;  // takes no arguments; the rest is ignored
    // Position 0 of a signature is no argument letter. For "xNS." the length 4 gives 3, less one
    // for the '.', so 2 are required; a third argument is checked as S again.
    const int required = RequiredArgCount(signature);

    // '@' is at 0, the name at 1 to 3 and the blank at 4, so arguments start at 5. A line of 4 or
    // 5 characters skips the loop.
    std::size_t pos = 5;
    int k = 0;
    ZVariableStore& compileStore = CompileTimeVariableStore();
    ZScriptArgsBuilder args;
    std::deque<ZValue> rpn;
    std::string varName;
    while (pos < text.size()) {
        bool surplus = false;
        const char letter = ArgLetterAt(signature, k, &surplus);
        if (surplus) LogError("%s", JP("引数が多すぎます.").c_str());
        const bool isVariable = IsVariableLetter(letter);
        std::size_t used = TokenizeArgument(std::string_view(text).substr(pos), isVariable, &outLine, rpn, varName);
        // When the tokenizer consumes nothing, the rest of the line is skipped; otherwise pos
        // would stay put and the loop would never end.
        pos += used > 0 ? used : text.size() - pos;  // always advance
        if (isVariable && !VariableNameFits(letter, varName)) ReportLineError(BadArgument(), &outLine);
        bool folded = false;
        if (!UsesVariables(rpn)) {
            ZValue v = EvaluateRpn(rpn, compileStore, &outLine);
            if (!ValueFits(letter, v)) ReportLineError(BadArgument(), &outLine);
            // The folded value holds the index, so the variable's name has to travel with it in
            // m_Text for the handler to find its target.
            if (isVariable) v.m_Text = varName;
            rpn.assign(1, std::move(v));
            folded = true;
        }
        args.Add(letter, folded, varName, rpn);
        ++k;
    }
    outLine.SetArgs(args);
    // Too few arguments are only reported: the line keeps its command index and the arguments it
    // has.
    if (k < required) ReportLineError(JP("引数が少なすぎます."), &outLine);
}

// Every branch pushes exactly one value, even after a reported mismatch, so positions in outValues
// match the argument numbers handlers use.
void CompileArguments(const ZScriptLine& line, ZVariableAccess& store, std::vector<ZValue>& outValues) {
    outValues.clear();
    const ZScriptArgs args = line.Args();
    outValues.reserve(args.size());
    for (const ZScriptArg& arg : args) {
        if (arg.m_Folded && arg.m_Rpn.size() == 1) {
            outValues.push_back(arg.m_Rpn.front());
            continue;
        }
        if (IsVariableLetter(arg.m_Letter)) {
            // The index is evaluated on every run, also when it is one variable:
            // #a[#i] names the element of #a at the value of #i.
            ZValue v = EvaluateRpn(arg.m_Rpn, store, &line);
            if (!v.IsNumber()) ReportLineError(BadArgument(), &line);
            v.m_Text.assign(arg.m_VarName);
            outValues.push_back(std::move(v));
            continue;
        }
        if (arg.m_Rpn.size() == 1) {
            // One variable stays a reference; the handler resolves it.
            outValues.push_back(arg.m_Rpn.front());
            continue;
        }
        ZValue v = EvaluateRpn(arg.m_Rpn, store, &line);
        if (!ValueFits(arg.m_Letter, v)) ReportLineError(BadArgument(), &line);
        outValues.push_back(std::move(v));
    }
}

void InstallLineCompiler() {
    // The two hooks belong together: CompileArguments relies on the folded flag, letter and
    // variable name that CompileLine stores.
    SetLineCompiler(&CompileLine);
    SetArgumentEvaluator(&CompileArguments);
}
