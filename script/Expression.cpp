/*
 * Turns the text of a script argument into tokens in reverse Polish order and works that list out
 * on a variable store. ScanTokens cuts the text into infix tokens, ToRpn reorders them by the
 * precedence table, and EvaluateTokens runs the result on a stack, reaching variables only through
 * ZVariableAccess. The list is either a deque or compact bytes written by AppendCompactRpn, and
 * one template evaluates both. The one-letter operator codes are shared by the table, the scanner,
 * ToRpn and the evaluator, so a new operator has to be added consistently to them. Errors are
 * logged and a fallback value is used.
 */
#include "script/Expression.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/Cp932.h"
#include "core/Log.h"
#include "script/ScriptFile.h"

namespace {

// A token (number text, string literal or name) is collected in a buffer of
// this many bytes; longer tokens are cut.
constexpr std::size_t kTokenLimit = 9984 - 1;
// Counts the sigil, so a name has at most three bytes after '#' or '$'. A longer name is reported
// by ReadName but still returned whole.
constexpr std::size_t kNameLimit = 4;
// ParseFixed and ParseInt read at most this many bytes.
constexpr std::size_t kParseLimit = 127;

// A smaller rank binds tighter, and equal ranks go left to right. '%' and '\' rank below '*', so 7
// % 4 * 2 is 7 % 8 = 7; '&' and '|' share a rank. Codes without a character of their own: '`'
// indexing, 'M' unary minus, 'G' >=, 'S' <=, 'E' ==, 'N' !=. The 20 of ')' exceeds every operator,
// so a closing bracket flushes all that wait since its '('.
constexpr std::array<int8_t, 128> MakePrecedence() {
    std::array<int8_t, 128> t{};
    t['`'] = 1;
    t['^'] = 2;
    t['M'] = 3;
    t['*'] = 4; t['/'] = 4;
    t['%'] = 5; t['\\'] = 5;
    t['+'] = 6; t['-'] = 6;
    t['<'] = 7; t['>'] = 7; t['G'] = 7; t['S'] = 7; t['E'] = 7; t['N'] = 7;
    t['&'] = 8; t['|'] = 8;
    t['='] = 9;
    t['('] = -20;
    t[')'] = 20;
    return t;
}
constexpr std::array<int8_t, 128> kPrecedence = MakePrecedence();

// The line is optional: without one the message is logged with no source position.
void ReportExpressionError(const std::string& message, const ZScriptLine* line) {
    LogError("%s", message.c_str());
    if (line) LogTraceArrow(line->m_LineNo, std::string(line->Source()));
}

const std::string& TypeMismatchText() { return JP("型が一致しない."); }

// Capitals and digits are not name bytes, so they end a name. The '`' counts as one, which does
// not clash with the index operator, because that token is made from '[' and never from a '`' in
// the text.
bool IsNameByte(unsigned char c) { return c >= 0x5F && c <= 0x7A; }  // '_', '`', a-z
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The range is symmetric, from -cap to cap, unlike ClampToInt64, which allows the full int64_t
// range.
int64_t Saturate(__int128 v, int64_t cap) {
    if (v > cap) return cap;
    if (v < -static_cast<__int128>(cap)) return -cap;
    return static_cast<int64_t>(v);
}

int64_t ClampToInt64(__int128 v) {
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Negating as unsigned gives the right magnitude even for the smallest int64_t, whose positive
// counterpart does not fit the signed type.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Goes through unsigned because signed overflow is undefined in C++. Script addition and
// subtraction thus wrap around, while multiplication and division saturate.
int64_t WrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Reads a variable name at text[i] (its sigil); returns the offset after it.
std::size_t ReadName(std::string_view text, std::size_t i, std::string& name, const ZScriptLine* line) {
    name.assign(1, text[i]);
    ++i;
    while (i < text.size() && IsNameByte(static_cast<unsigned char>(text[i]))) {
        // Bytes beyond the limit are dropped but still stepped over, so scanning resumes after the
        // whole name and not inside it.
        if (name.size() < kTokenLimit) name += text[i];
        ++i;
    }
    if (name.size() > kNameLimit) ReportExpressionError(JP("変数名に問題があります."), line);
    return i;
}

// Collects the tokens of an expression from text[i]; closes with ')' when
// addClose. Returns the offset where the argument ends.
std::size_t ScanTokens(std::string_view text, std::size_t i, const ZScriptLine* line,
                       std::vector<ZValue>& tokens) {
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t') { ++i; continue; }
        if (c == '"') {
            // The quote stays in front as the kind mark of a string value; the closing quote is
            // not stored.
            std::string lit = "\"";
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    // A doubled quote stands for one quote inside the literal: "a""b" holds a"b.
                    // It has to be tested before the literal is taken as closed.
                    if (j + 1 < n && text[j + 1] == '"') {
                        if (lit.size() <= kTokenLimit) lit += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                std::size_t len = cp932::CharLength(text, j);
                // A letter is taken whole or not at all, so the cut never splits a double-byte
                // letter. The extra 1 makes room for the leading quote.
                if (lit.size() + len <= kTokenLimit + 1) lit.append(text.substr(j, len));
                j += len;
            }
            i = j;
            // Without a closing quote no token is made; the scan has then reached the end of the
            // text.
            if (closed) tokens.push_back(ZValue{0, std::move(lit)});
            continue;
        }
        if (IsDigit(c) || c == '.') {
            std::string num;
            bool point = false;
            while (i < n && (IsDigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
                if (text[i] == '.') {
                    if (point) ReportExpressionError(JP("小数点が重複しています."), line);
                    point = true;
                }
                if (num.size() < kTokenLimit) num += text[i];
                ++i;
            }
            // A number token has no sign of its own: '-' is an operator, and ToRpn decides whether
            // it is unary.
            tokens.push_back(ZValue::Number(ParseFixed(num)));
            continue;
        }
        if (c == '#' || c == '$') {
            std::string name;
            i = ReadName(text, i, name, line);
            tokens.push_back(ZValue{0, std::move(name)});
            continue;
        }
        // The offset lies after the separator, so the caller can start the next argument right
        // there.
        if (c == ',' || c == '}') return i + 1;
        if (c == '[') {
            // An index becomes an operator with a bracketed right side: #a[1+2] is scanned as #a `
            // ( 1 + 2 ) and leaves ToRpn as #a 1 2 + `. The brackets keep the whole index
            // expression together although '`' binds tightest.
            tokens.push_back(ZValue::Operator('`'));
            tokens.push_back(ZValue::Operator('('));
            ++i;
            continue;
        }
        if (c == ']') {
            tokens.push_back(ZValue::Operator(')'));
            ++i;
            continue;
        }
        switch (c) {
        case '+': case '-': case '*': case '/': case '\\': case '%':
        case '^': case '&': case '|': case '(': case ')':
            tokens.push_back(ZValue::Operator(static_cast<char>(c)));
            ++i;
            continue;
        default:
            break;
        }
        if (c == '>' || c == '<' || c == '=' || c == '!') {
            // The two-character forms are tried first; otherwise <= would be read as '<' followed
            // by an assignment.
            if (i + 1 < n && text[i + 1] == '=') {
                char code = c == '>' ? 'G' : c == '<' ? 'S' : c == '=' ? 'E' : 'N';
                tokens.push_back(ZValue::Operator(code));
                i += 2;
                continue;
            }
            if (c == '!') {
                ReportExpressionError(JP("数式もしくは文字式に誤りがあります."), line);
                return i + 1;
            }
            tokens.push_back(ZValue::Operator(static_cast<char>(c)));
            ++i;
            continue;
        }
        ReportExpressionError(JP("不適切な文字が使われています."), line);
        // Step over the whole letter, so the next argument never starts on a second byte.
        return i + cp932::CharLength(text, i);
    }
    return n;
}

// Shunting-yard over the collected tokens.
void ToRpn(const std::vector<ZValue>& tokens, std::deque<ZValue>& out) {
    // Operators wait in ops until one of looser or equal rank, or a ')', sends them out. An
    // operand waits in pending until the next operator other than '('; of two operands in a row
    // only the later one remains.
    std::vector<char> ops;
    std::optional<ZValue> pending;
    bool afterOperand = false;  // the previous token was an operand, ')' or ']'
    for (const ZValue& tok : tokens) {
        if (tok.IsOperand()) {
            pending = tok;
            afterOperand = true;
            continue;
        }
        const char op = tok.Kind();
        if (op == '(') {
            ops.push_back(op);
            afterOperand = false;
            continue;
        }
        if (pending) {
            out.push_back(std::move(*pending));
            pending.reset();
        }
        // A minus with no operand before it becomes 0 and 'M', so the evaluator can take two
        // operands for every operator. Nothing is popped here, because a waiting operator still
        // lacks its right side: 2^-1 becomes 2 0 1 M ^. As 'M' ranks below '^', -2^2 becomes 0 2 2
        // ^ M, which is -4.
        if (op == '-' && !afterOperand) {
            out.push_back(ZValue::Number(0));
            ops.push_back('M');
            continue;
        }
        const int prec = OperatorPrecedence(op);
        // The <= makes equal ranks group from the left: 8-3-2 becomes 8 3 - 2 -, which is 3. A '('
        // stops the popping, so operators outside the brackets keep waiting.
        while (!ops.empty() && ops.back() != '(' && OperatorPrecedence(ops.back()) <= prec) {
            out.push_back(ZValue::Operator(ops.back()));
            ops.pop_back();
        }
        if (op == ')') {
            // The stack can be empty here when the text has more ')' than '('.
            if (!ops.empty()) ops.pop_back();  // the '('
            afterOperand = true;
        } else {
            ops.push_back(op);
            afterOperand = false;
        }
    }
    if (pending) out.push_back(std::move(*pending));
    // Operators still on the stack belong to an argument cut short: dropped.
}

}  // namespace

int OperatorPrecedence(char token) {
    // A plain char may be negative, so it is made unsigned before it indexes the table; bytes from
    // 128 up lie outside it.
    const unsigned char c = static_cast<unsigned char>(token);
    return c < 128 ? kPrecedence[c] : 0;
}

// ---------------------------------------------------------------------------

int64_t ZNoVariables::GetNumber(const ZValue& value) {
    // A number literal is answered directly. References and strings are logged and count as 0, so
    // an evaluation on this store still runs to its end.
    if (value.IsNumber()) return value.m_Number;
    if (value.IsNumberRef()) {
        LogErrorText(JP("宣言されていない変数(") + value.m_Text + JP(") にアクセスした."));
        return 0;
    }
    LogErrorText(TypeMismatchText());
    return 0;
}

std::string ZNoVariables::GetString(const ZValue& value) {
    if (value.IsString()) return value.StringValue();
    if (value.IsStringRef()) {
        LogErrorText(JP("宣言されていない変数(") + value.m_Text + JP(") にアクセスした."));
        return std::string();
    }
    LogErrorText(TypeMismatchText());
    return std::string();
}

// Nothing is stored, yet an assignment evaluated on this store still gives the assigned value,
// since the evaluator pushes that value itself.
void ZNoVariables::SetNumber(const ZValue& reference, int64_t) {
    if (reference.IsNumberRef())
        LogErrorText(JP("宣言されていない変数(") + reference.m_Text + JP(") にアクセスした."));
    else
        LogErrorText(TypeMismatchText());
}

void ZNoVariables::SetString(const ZValue& reference, const std::string&) {
    if (reference.IsStringRef())
        LogErrorText(JP("宣言されていない変数(") + reference.m_Text + JP(") にアクセスした."));
    else
        LogErrorText(TypeMismatchText());
}

// ---------------------------------------------------------------------------

std::size_t TokenizeArgument(std::string_view text, bool isVariableArgument,
                             const ZScriptLine* line, std::deque<ZValue>& outRpn,
                             std::string& outVarName) {
    outRpn.clear();
    outVarName.clear();
    std::vector<ZValue> tokens;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (isVariableArgument) {
        // Exactly one name is expected, then optionally an index. For "#a[2], 5" the name is #a,
        // the list holds just 2 and the returned offset is 6.
        int names = 0;
        bool index = false;
        std::size_t end = n;
        while (i < n) {
            const char c = text[i];
            if (c == ' ' || c == '\t') { ++i; continue; }
            if (c == '#' || c == '$') {
                std::string name;
                i = ReadName(text, i, name, line);
                if (names == 0) outVarName = name;
                ++names;
                continue;
            }
            if (c == ',' || c == '}') { end = i + 1; break; }
            if (c == '[') { index = true; ++i; break; }
            ReportExpressionError(JP("不適切な引数か、不適切な文字があります."), line);
            // Unlike ScanTokens, this loop skips an unsuitable letter and goes on looking for the
            // name or the end of the argument.
            i += cp932::CharLength(text, i);
        }
        if (names != 1) ReportExpressionError(JP("引数が不適切です."), line);
        if (!index) {
            // A variable without an index means element 0, so callers always get an index list
            // they can evaluate.
            outRpn.push_back(ZValue::Number(0));
            return end;
        }
        // The index expression; its ']' supplies the matching ')'.
        tokens.push_back(ZValue::Operator('('));
        std::size_t stop = ScanTokens(text, i, line, tokens);
        ToRpn(tokens, outRpn);
        return stop;
    }
    // The added pair of brackets makes the final ')' flush every waiting operator. An argument
    // with no tokens gives an empty list, which evaluates to 0.
    tokens.push_back(ZValue::Operator('('));
    std::size_t stop = ScanTokens(text, i, line, tokens);
    tokens.push_back(ZValue::Operator(')'));
    ToRpn(tokens, outRpn);
    return stop;
}

// ---------------------------------------------------------------------------

int64_t FixedMul(int64_t a, int64_t b) {
    // Splitting into integer and fraction parts lets the cap be tested on the integer parts'
    // product alone. For 2.5 * 1.5 the sum is 2 * 150000000 + 50000000 * 1 + 25000000 = 375000000,
    // which is 3.75.
    const int64_t ai = a / fixed::kOne, af = a % fixed::kOne;
    const int64_t bi = b / fixed::kOne, bf = b % fixed::kOne;
    const __int128 ip = static_cast<__int128>(ai) * bi;
    if (ip >= 1000000000) return fixed::kMax;
    if (ip <= -1000000000) return -fixed::kMax;
    __int128 r;
    // The first two branches are shortcuts for a factor without decimals; they give the same value
    // as the full sum but need no division.
    if (bf == 0) r = static_cast<__int128>(bi) * a;
    else if (af == 0) r = static_cast<__int128>(ai) * b;
    else r = static_cast<__int128>(ai) * b + static_cast<__int128>(af) * bi +
             static_cast<__int128>(af) * bf / fixed::kOne;
    return ClampToInt64(r);
}

int64_t FixedDiv(int64_t a, int64_t b) {
    // Division by zero is not an error here; it gives 0.
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    const uint64_t ma = Magnitude(a), mb = Magnitude(b);
    // Only a divisor below 1 can make the quotient larger than the dividend, so only then is the
    // limit checked. 20 / 0.00000001 would be 2000000000 and gives fixed::kMax.
    if (mb < static_cast<uint64_t>(fixed::kOne) &&
        static_cast<unsigned __int128>(ma) > static_cast<unsigned __int128>(mb) * 1000000000u)
        return negative ? -fixed::kMax : fixed::kMax;
    // Scaling the dividend first keeps the decimals: 7 / 2 is 700000000 * 100000000 / 200000000 =
    // 350000000. The product needs 128 bits. Working on magnitudes cuts toward zero for either
    // sign.
    const unsigned __int128 q = static_cast<unsigned __int128>(ma) * fixed::kOne / mb;
    const __int128 signedQ = negative ? -static_cast<__int128>(q) : static_cast<__int128>(q);
    return ClampToInt64(signedQ);
}

int64_t FixedPow(int64_t a, int64_t b) {
    const double l = static_cast<double>(a) * 1e-8;
    const double r = static_cast<double>(b) * 1e-8;
    // Computed in double, so large results lose their last decimals. An infinite result, as of 0 ^
    // -1, is caught by the limit tests below. The NaN test is needed as well, since NaN passes
    // both comparisons and must not reach the integer cast.
    const double p = std::pow(l, r) * 1e8;
    if (std::isnan(p)) return 0;  // a negative base with a fractional exponent
    if (p >= static_cast<double>(fixed::kMax)) return fixed::kMax;
    if (p <= -static_cast<double>(fixed::kMax)) return -fixed::kMax;
    return static_cast<int64_t>(p);
}

namespace {

int64_t FixedRem(int64_t a, int64_t b) {
    if (b == 0 || b == -1) return 0;  // x % -1 is 0; avoids the trap of INT64_MIN % -1
    // Both sides carry the same factor, so no scaling is needed: 7.5 % 2 is 750000000 % 200000000
    // = 150000000, which is 1.5. The sign follows the left operand.
    return a % b;
}

int64_t FixedIntDiv(int64_t a, int64_t b) {
    if (b == 0) return 0;
    const __int128 q = static_cast<__int128>(a) / b;
    return Saturate(q * fixed::kOne, fixed::kMax);
}

int64_t Truth(bool b) { return b ? fixed::kTrue : fixed::kFalse; }

// One evaluator for the tokenizer's lists and for compiled arguments' tokens.
template <class Tokens>
ZValue EvaluateTokens(const Tokens& rpn, ZVariableAccess& store, const ZScriptLine* line) {
    if (rpn.empty()) return ZValue::Number(0);
    std::vector<ZValue> stack;
    stack.reserve(rpn.size());
    auto fail = [&]() {
        ReportExpressionError(JP("数式もしくは文字式に誤りがあります."), line);
        return ZValue::Number(0);
    };
    for (const ZValue& tok : rpn) {
        if (tok.IsOperand()) {
            // Operands are stacked unread, so a variable is looked up only when an operator uses
            // it. In #a + (#a = 5) the left #a is therefore read after the assignment.
            stack.push_back(tok);
            continue;
        }
        if (stack.size() < 2) return fail();
        ZValue right = std::move(stack.back());
        stack.pop_back();
        ZValue left = std::move(stack.back());
        stack.pop_back();
        const char op = tok.Kind();
        if (op == '`') {
            // The left reference is not read; its number, the element index, is moved on and its
            // name kept. #a with index 3 becomes #a with 300000000, which is still a reference and
            // so can be assigned to. Any fraction is cut later by Index().
            ZValue ref{WrapAdd(left.m_Number, store.GetNumber(right)), left.m_Text};
            stack.push_back(std::move(ref));
            continue;
        }
        // The left operand alone decides between number and string operations. A right side of the
        // other kind is not converted; it goes to the store, which treats it as a mismatch.
        if (!left.IsStringKind()) {
            int64_t r = 0;
            switch (op) {
            case '+': r = WrapAdd(store.GetNumber(left), store.GetNumber(right)); break;
            case '-': r = WrapSub(store.GetNumber(left), store.GetNumber(right)); break;
            // The left side is read into a first because C++ leaves the evaluation order of call
            // arguments open; this way the store sees the left read before the right one.
            case '*': { int64_t a = store.GetNumber(left); r = FixedMul(a, store.GetNumber(right)); break; }
            case '/': { int64_t a = store.GetNumber(left); r = FixedDiv(a, store.GetNumber(right)); break; }
            case '%': { int64_t a = store.GetNumber(left); r = FixedRem(a, store.GetNumber(right)); break; }
            case '\\': { int64_t a = store.GetNumber(left); r = FixedIntDiv(a, store.GetNumber(right)); break; }
            case '^': { int64_t a = store.GetNumber(left); r = FixedPow(a, store.GetNumber(right)); break; }
            case '<': { int64_t a = store.GetNumber(left); r = Truth(a < store.GetNumber(right)); break; }
            case '>': { int64_t a = store.GetNumber(left); r = Truth(a > store.GetNumber(right)); break; }
            case 'G': { int64_t a = store.GetNumber(left); r = Truth(a >= store.GetNumber(right)); break; }
            case 'S': { int64_t a = store.GetNumber(left); r = Truth(a <= store.GetNumber(right)); break; }
            case 'E': { int64_t a = store.GetNumber(left); r = Truth(a == store.GetNumber(right)); break; }
            case 'N': { int64_t a = store.GetNumber(left); r = Truth(a != store.GetNumber(right)); break; }
            // When the left side is 0 a variable on the right is not read. Operations inside the
            // right side have already run by then, since they come earlier in the list.
            case '&': r = Truth(store.GetNumber(left) != 0 && store.GetNumber(right) != 0); break;
            case '|': r = Truth(store.GetNumber(left) != 0 || store.GetNumber(right) != 0); break;
            // The left operand is the 0 that ToRpn put in, so it is ignored.
            case 'M': r = WrapSub(0, store.GetNumber(right)); break;
            case '=':
                r = store.GetNumber(right);
                // The target must still be a reference, which is why operands are not read when
                // stacked. The stored value is pushed too, so an assignment can be part of a
                // larger expression.
                store.SetNumber(left, r);
                break;
            default:
                return fail();
            }
            stack.push_back(ZValue::Number(r));
            continue;
        }
        switch (op) {
        case '+': {
            std::string s = store.GetString(left);
            s += store.GetString(right);
            stack.push_back(ZValue::String(s));
            break;
        }
        case '=': {
            std::string s = store.GetString(right);
            store.SetString(left, s);
            stack.push_back(ZValue::String(s));
            break;
        }
        case 'E':
        case 'N': {
            std::string a = store.GetString(left);
            bool equal = a == store.GetString(right);
            stack.push_back(ZValue::Number(Truth(op == 'E' ? equal : !equal)));
            break;
        }
        // Strings know only joining, assignment, == and !=; any other operator ends the evaluation
        // with the number 0.
        default:
            return fail();
        }
    }
    if (stack.empty()) return ZValue::Number(0);
    // The top is the result. If it is still a reference, as for an argument that is just #a, it is
    // read now, so callers get a value and never a reference.
    const ZValue& top = stack.back();
    if (top.IsStringRef()) return ZValue::String(store.GetString(top));
    if (top.IsNumberRef()) return ZValue::Number(store.GetNumber(top));
    return top;
}

}  // namespace

ZValue EvaluateRpn(const std::deque<ZValue>& rpn, ZVariableAccess& store, const ZScriptLine* line) {
    return EvaluateTokens(rpn, store, line);
}

ZValue EvaluateRpn(const ZRpnView& rpn, ZVariableAccess& store, const ZScriptLine* line) {
    return EvaluateTokens(rpn, store, line);
}

// ---------------------------------------------------------------------------

namespace {

// A token's bytes: 'n' and the number for a number; one byte for a token whose
// text is that one byte and whose number is 0 (the operators); else 0, the
// text's size, the text and the number. Numbers are zigzag counts, so small
// ones of either sign take few bytes.
constexpr char kNumberTag = 'n';
constexpr char kGeneralTag = '\0';

// Moves the sign to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. The script number 1 is stored
// as 100000000, becomes 200000000 and takes four count bytes after its tag.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ (v < 0 ? ~uint64_t{0} : 0); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>((u >> 1) ^ (0 - (u & 1))); }

}  // namespace

// The bytes must come from AppendCompactRpn and p must stand at the start of a token. No end is
// passed in, so the caller has to count the tokens.
const char* DecodeCompactToken(const char* p, ZValue& out) {
    const char tag = *p++;
    if (tag == kGeneralTag) {
        const std::size_t size = static_cast<std::size_t>(compact::GetCount(p));
        out.m_Text.assign(p, size);
        p += size;
        out.m_Number = UnZigZag(compact::GetCount(p));
        return p;
    }
    // One byte of text: most tokens, and a ZValue's text often holds it already.
    if (out.m_Text.size() != 1) out.m_Text.resize(1);
    out.m_Text[0] = tag;
    // The number is set for operators too, because out may still hold the previous token's value.
    out.m_Number = tag == kNumberTag ? UnZigZag(compact::GetCount(p)) : 0;
    return p;
}

void AppendCompactRpn(std::string& out, const std::deque<ZValue>& rpn) {
    for (const ZValue& v : rpn) {
        // The number of tokens is not written; whoever keeps the bytes must also keep rpn.size()
        // to build a ZRpnView.
        if (v.m_Text.size() == 1 && v.m_Text[0] == kNumberTag) {
            out += kNumberTag;
            compact::PutCount(out, ZigZag(v.m_Number));
        } else if (v.m_Text.size() == 1 && v.m_Text[0] != kGeneralTag && v.m_Number == 0) {
            out += v.m_Text[0];
        } else {
            // Takes what the short forms cannot express: names, non-empty strings, an empty text,
            // or a single byte with a number. The reference #a at element 0 takes five bytes: the
            // tag, the size 2, the two letters and a 0.
            out += kGeneralTag;
            compact::PutCount(out, v.m_Text.size());
            out += v.m_Text;
            compact::PutCount(out, ZigZag(v.m_Number));
        }
    }
}

ZValue ZRpnView::front() const {
    ZValue v;
    // An empty view gives the default value, the number 0, without touching the bytes.
    if (!empty()) DecodeCompactToken(m_Bytes, v);
    return v;
}


ZValue EvaluateExpression(std::string_view text, ZVariableAccess& store) {
    std::deque<ZValue> rpn;
    std::string name;
    // The returned offset is ignored, so only the first argument counts: "1+2, 5" gives 3.
    TokenizeArgument(text, false, nullptr, rpn, name);
    return EvaluateRpn(rpn, store, nullptr);
}

// ---------------------------------------------------------------------------

int64_t ParseFixed(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kParseLimit));
    constexpr uint64_t kCap = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    bool negative = false, inDecimals = false, saturated = false;
    int decimals = 0;
    for (char ch : text) {
        if (ch == ',') break;
        if (ch == '-') { negative = true; continue; }
        if (ch == '.') { inDecimals = true; decimals = 0; continue; }
        if (!IsDigit(static_cast<unsigned char>(ch))) continue;
        // Digits after the eighth decimal are cut off, not rounded.
        if (decimals >= 8) continue;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Tested before multiplying, so value itself never overflows; once a digit does not fit,
        // the result is the largest int64_t with the sign applied.
        if (value > (kCap - digit) / 10) saturated = true;
        else value = value * 10 + digit;
        if (inDecimals) ++decimals;
    }
    static constexpr uint64_t kPow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Fills up the missing decimals: "1.25" gives value 125 with 2 decimals, times 1000000 is
    // 125000000.
    unsigned __int128 r = static_cast<unsigned __int128>(value) * kPow10[8 - decimals];
    if (saturated || r > kCap) r = kCap;
    const int64_t v = static_cast<int64_t>(r);
    return negative ? -v : v;
}

int32_t ParseInt(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kParseLimit));
    int64_t value = 0;
    bool negative = false;
    for (char ch : text) {
        if (ch == ',' || ch == '.') break;
        if (ch == '-') { negative = true; continue; }
        if (!IsDigit(static_cast<unsigned char>(ch))) continue;
        value = value * 10 + (ch - '0');
        // Clamping after every digit keeps the next multiplication by ten far inside 64 bits. The
        // sign is applied afterwards, so the lowest result is -2147483647.
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(negative ? -value : value);
}
