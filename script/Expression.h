// Script values, fixed-point numbers and expressions.
//
// A number is a signed 64-bit fixed-point value: the value times 100000000.
// Truth is 100000000, falsehood 0. An expression argument is tokenized once
// (TokenizeArgument) into reverse Polish order and evaluated on a variable
// store (EvaluateRpn); EvaluateExpression does both for one text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class ZScriptLine;

namespace fixed {
constexpr int64_t kOne = 100000000;                 // 1.0
constexpr int64_t kTrue = kOne;
constexpr int64_t kFalse = 0;
constexpr int64_t kUnset = -kOne;                   // a missing value in definitions
constexpr int64_t kMax = 99999999999999999LL;       // 999,999,999.99999999
// The integer of a number: truncated toward zero.
constexpr int64_t IntPart(int64_t v) { return v / kOne; }
constexpr int64_t FromInt(int64_t i) { return i * kOne; }
}  // namespace fixed

// A script value: a number together with a text whose first character is its
// kind: 'n' number, '"' string (the bytes follow the quote), '#' or '$' a
// reference to an element of a number or string variable (the name follows the
// sigil, the number holds the element index times 100000000), or an operator
// character inside token lists.
struct ZValue {
    int64_t m_Number = 0;
    std::string m_Text = "n";

    static ZValue Number(int64_t v) { return ZValue{v, "n"}; }
    static ZValue String(std::string_view s) {
        ZValue v{0, std::string()};
        v.m_Text.reserve(s.size() + 1);
        v.m_Text += '"';
        v.m_Text += s;
        return v;
    }
    // name includes its sigil ('#' or '$'); index is a plain element index.
    static ZValue Reference(std::string_view name, int64_t index) {
        // Unsigned, so an absurd index wraps instead of overflowing.
        return ZValue{static_cast<int64_t>(static_cast<uint64_t>(index) * fixed::kOne), std::string(name)};
    }
    static ZValue Operator(char op) { return ZValue{0, std::string(1, op)}; }

    char Kind() const { return m_Text.empty() ? 'n' : m_Text[0]; }
    bool IsNumber() const { return Kind() == 'n'; }
    bool IsString() const { return Kind() == '"'; }
    bool IsNumberRef() const { return Kind() == '#'; }
    bool IsStringRef() const { return Kind() == '$'; }
    bool IsReference() const { return IsNumberRef() || IsStringRef(); }
    bool IsOperand() const { return IsNumber() || IsString() || IsReference(); }
    // A string literal or a string variable: the operations on it are string operations.
    bool IsStringKind() const { return IsString() || IsStringRef(); }
    // The bytes of a string literal (empty for other kinds).
    std::string StringValue() const { return IsString() ? m_Text.substr(1) : std::string(); }
    // The element index of a reference (the number's integer part).
    int64_t Index() const { return fixed::IntPart(m_Number); }

    bool operator==(const ZValue&) const = default;
};

// What the evaluator needs of a variable store. The engine's store implements
// it; literals are answered by the store as well, so that every kind mismatch
// is reported in one place.
class ZVariableAccess {
public:
    virtual ~ZVariableAccess() = default;
    // A '#' reference gives the element's number, an 'n' value its number;
    // anything else is a kind mismatch and 0.
    virtual int64_t GetNumber(const ZValue& value) = 0;
    // A '$' reference gives the element's string, a string value its text;
    // anything else is a kind mismatch and "".
    virtual std::string GetString(const ZValue& value) = 0;
    virtual void SetNumber(const ZValue& reference, int64_t number) = 0;
    virtual void SetString(const ZValue& reference, const std::string& text) = 0;
};

// A store that holds no variables: literals are read, every reference is
// reported as undeclared. Constant arguments are evaluated on it.
class ZNoVariables : public ZVariableAccess {
public:
    int64_t GetNumber(const ZValue& value) override;
    std::string GetString(const ZValue& value) override;
    void SetNumber(const ZValue& reference, int64_t number) override;
    void SetString(const ZValue& reference, const std::string& text) override;
};

// Operator precedence of a token character (smaller binds tighter); 0 for
// characters that are no operators.
int OperatorPrecedence(char token);

// Tokenizes one argument starting at the front of text into outRpn (reverse
// Polish order). For a variable argument the variable's name goes to
// outVarName and outRpn holds its index expression. Returns the offset in text
// after the ',' or '}' that ended the argument, after the letter that ended
// the scan with an error, or text.size(). line (may be null) is only used for
// messages.
std::size_t TokenizeArgument(std::string_view text, bool isVariableArgument,
                             const ZScriptLine* line, std::deque<ZValue>& outRpn,
                             std::string& outVarName);

// Evaluates a token list; the result is a number or a string value. A list
// that cannot be evaluated gives the number 0 (the error is logged).
ZValue EvaluateRpn(const std::deque<ZValue>& rpn, ZVariableAccess& store,
                   const ZScriptLine* line = nullptr);

// Walks items kept one after another as compact bytes: Decode reads the item
// at p and returns where the next one begins. Items are decoded as the walk
// reaches them; a walk equals the end when no item is left.
template <class T, const char* (*Decode)(const char* p, T& out)>
class ZCompactWalk {
public:
    ZCompactWalk() = default;
    ZCompactWalk(const char* first, std::size_t count) : m_Left(count) {
        if (count > 0) m_Next = Decode(first, m_Item);
    }
    const T& operator*() const { return m_Item; }
    const T* operator->() const { return &m_Item; }
    ZCompactWalk& operator++() {
        if (m_Left > 0 && --m_Left > 0) m_Next = Decode(m_Next, m_Item);
        return *this;
    }
    bool operator==(const ZCompactWalk& other) const { return m_Left == other.m_Left; }
    // The item k places on; an empty item past the end.
    T At(std::size_t k) const {
        ZCompactWalk walk = *this;
        for (; k > 0 && walk.m_Left > 0; --k) ++walk;
        return walk.m_Left > 0 ? walk.m_Item : T{};
    }

private:
    const char* m_Next = nullptr;  // the item after m_Item
    std::size_t m_Left = 0;        // items from m_Item on
    T m_Item{};
};

// Reads one token of a compact token list (AppendCompactRpn) into out;
// returns where the next one begins.
const char* DecodeCompactToken(const char* p, ZValue& out);

// A token list kept as compact bytes (AppendCompactRpn): a compiled line holds
// its arguments' tokens so, at a few bytes a token and no allocation of their
// own. Walking the view gives the same ZValues back. Valid while the bytes are.
class ZRpnView {
public:
    using Iterator = ZCompactWalk<ZValue, &DecodeCompactToken>;

    ZRpnView() = default;
    ZRpnView(const char* bytes, std::size_t count) : m_Bytes(bytes), m_Count(count) {}
    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    ZValue front() const;
    // Walks from the first token: for tests and single lookups, not for loops.
    ZValue operator[](std::size_t i) const { return begin().At(i); }
    Iterator begin() const { return Iterator(m_Bytes, m_Count); }
    Iterator end() const { return Iterator(); }

private:
    const char* m_Bytes = nullptr;
    std::size_t m_Count = 0;
};

// Appends the compact bytes of a token list (read back by ZRpnView).
void AppendCompactRpn(std::string& out, const std::deque<ZValue>& rpn);

// Counts and lengths inside compact bytes: seven bits a byte, low bits first.
namespace compact {
inline void PutCount(std::string& out, uint64_t n) {
    while (n >= 0x80) {
        out += static_cast<char>(0x80 | (n & 0x7F));
        n >>= 7;
    }
    out += static_cast<char>(n);
}
inline uint64_t GetCount(const char*& p) {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) return n;
    }
}
}  // namespace compact

// The same evaluation on a compiled argument's tokens.
ZValue EvaluateRpn(const ZRpnView& rpn, ZVariableAccess& store, const ZScriptLine* line = nullptr);

// TokenizeArgument (not a variable argument) followed by EvaluateRpn.
ZValue EvaluateExpression(std::string_view text, ZVariableAccess& store);

// Decimal text to fixed point: only the text up to the first ',' counts; a '-'
// anywhere makes it negative, a '.' starts the decimals (at most eight), other
// bytes are ignored. Saturates instead of overflowing.
int64_t ParseFixed(std::string_view text);
// Decimal text up to the first ',' or '.' to a 32-bit integer (saturating).
int32_t ParseInt(std::string_view text);

// The fixed-point arithmetic of the evaluator, for other users of numbers.
int64_t FixedMul(int64_t a, int64_t b);
int64_t FixedDiv(int64_t a, int64_t b);
int64_t FixedPow(int64_t a, int64_t b);
