// The expression tokenizer and evaluator on random bytes: as a plain and as a
// variable argument, on a store with a few variables; then the number and
// string formats on the result. Nothing may overflow, trap or read past.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "script/Expression.h"
#include "script/Format.h"

namespace {

class Store : public ZVariableAccess {
public:
    int64_t GetNumber(const ZValue& v) override {
        if (v.IsNumber()) return v.m_Number;
        if (v.IsNumberRef()) return m_Numbers[v.m_Text + std::to_string(v.Index())];
        return 0;
    }
    std::string GetString(const ZValue& v) override {
        if (v.IsString()) return v.StringValue();
        if (v.IsStringRef()) return m_Strings[v.m_Text + std::to_string(v.Index())];
        return {};
    }
    void SetNumber(const ZValue& r, int64_t n) override {
        if (r.IsNumberRef() && m_Numbers.size() < 64) m_Numbers[r.m_Text + std::to_string(r.Index())] = n;
    }
    void SetString(const ZValue& r, const std::string& s) override {
        if (r.IsStringRef() && m_Strings.size() < 64 && s.size() < 4096)
            m_Strings[r.m_Text + std::to_string(r.Index())] = s;
    }

private:
    std::map<std::string, int64_t> m_Numbers{{"#a0", INT64_MIN}, {"#b0", INT64_MAX}, {"#c0", -1}};
    std::map<std::string, std::string> m_Strings{{"$s0", "ab\x81"}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    std::string_view text = FuzzBytes(data, size);
    Store store;
    std::deque<ZValue> rpn;
    std::string name;
    std::size_t pos = 0;
    for (int arg = 0; arg < 8 && pos < text.size(); ++arg) {
        std::size_t used = TokenizeArgument(text.substr(pos), arg % 2 == 1, nullptr, rpn, name);
        if (used == 0 || used > text.size() - pos) __builtin_trap();
        ZValue v = EvaluateRpn(rpn, store);
        // The argument's own text doubles as a format.
        std::string_view piece = text.substr(pos, used);
        ZNumConvertFormat nf;
        nf.StrToFormat(piece);
        ZNumConvert::DoubleToStr(v.m_Number, &nf);
        nf.MaxTextLength();
        ZStrConvertFormat sf;
        sf.StrToFormat(piece);
        if (sf.m_Width > 4096) sf.m_Width = 4096;
        ZStrConvert::StrToStr(v.IsString() ? v.StringValue() : std::string(piece), &sf);
        pos += used;
    }
    ParseFixed(text);
    ParseInt(text);
    return 0;
}
