// The commands that steer the script itself: jumps, waits, subroutine calls,
// local variables and arrays, random numbers, the game system's state and the
// "Game." values of the settings file.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Log.h"
#include "core/System.h"
#include "script/Commands.h"
#include "script/ScriptRunner.h"

namespace {

// Local arrays above this many elements are cut (a subroutine level each).
constexpr int kMaxLocalElements = 1 << 16;

// ---- control flow ----

void Cmd_CFM(ZScriptRunner&) {}

void Cmd_CED(ZScriptRunner& r) {
    if (ZScriptFile* frame = r.RunningFrame()) frame->m_End = true;
}

void Cmd_CJP(ZScriptRunner& r) { r.GoTo(r.GetArgString(0)); }

// Target v + 1 of the line's arguments; v <= 0 takes the first target.
void JumpBySelector(ZScriptRunner& r, int64_t v) {
    const int count = r.ArgCount();
    int target = 0;
    if (v <= 0) target = 1;
    else if (v + 1 < count) target = static_cast<int>(v + 1);
    if (target <= 0 || target >= count) return;
    const std::string name = r.GetArgString(target);
    if (!name.empty()) r.GoTo(name);
}

void Cmd_CJC(ZScriptRunner& r) { JumpBySelector(r, r.GetArgInt(0)); }

void Cmd_CJS(ZScriptRunner& r) {
    JumpBySelector(r, static_cast<int64_t>(g_System.LastSelect) + r.GetArgInt(0));
}

void Cmd_CIF(ZScriptRunner& r) {
    if (r.GetArgFixed(0) != 0) r.GoTo(r.GetArgString(1));
}

void Cmd_CSJ(ZScriptRunner& r) {
    if (g_System.SaveEnabled) r.GoTo(r.GetArgString(0));
}

// ---- waits ----

void Cmd_CWT(ZScriptRunner& r) {
    r.m_WaitTime = r.GetArgInt(0);
    r.FrameBreak();
}

void Cmd_CCW(ZScriptRunner& r) {
    r.m_ClickWait = true;
    r.FrameBreak();
}

void Cmd_CCT(ZScriptRunner& r) {
    r.m_WaitTime = r.GetArgInt(0);
    r.m_ClickWait = true;
    r.FrameBreak();
}

// ---- subroutines ----

std::vector<ZValue> ResolvedArgs(ZScriptRunner& r, int first) {
    std::vector<ZValue> values;
    for (int i = first; i < r.ArgCount(); ++i) values.push_back(r.ResolveArg(i));
    return values;
}

void Cmd_SBC(ZScriptRunner& r) {
    const std::string file = r.GetArgString(0);
    const std::string label = r.GetArgString(1);
    r.CallSub(file, label, ResolvedArgs(r, 2));
}

void Cmd_SBR(ZScriptRunner& r) { r.ReturnSub(ResolvedArgs(r, 0)); }

struct ZMismatchTexts {
    const std::string& number;  // a number aimed at a string variable
    const std::string& other;   // a string (or anything else) aimed at a number variable
};

// Copies values into the variables the arguments name, in order, stopping at
// the first value whose kind the variable does not take.
void FillVariables(ZScriptRunner& r, const std::vector<ZValue>& values, const ZMismatchTexts& texts) {
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(r.ArgCount()));
    for (std::size_t i = 0; i < n; ++i) {
        const ZValue& v = values[i];
        const ZValue target = r.Arg(static_cast<int>(i));
        if (v.IsNumber() && target.IsNumberRef()) {
            r.Variables().SetNumber(target, v.m_Number);
        } else if (v.IsString() && target.IsStringRef()) {
            r.Variables().SetString(target, v.StringValue());
        } else {
            r.ReportError(v.IsNumber() ? texts.number : texts.other);
            return;
        }
    }
}

void Cmd_SBA(ZScriptRunner& r) {
    // Copied: a store may not change the frame, but the values stay safe if it did.
    const std::vector<ZValue> values = r.RunningFrame()->SubCallArg;
    FillVariables(r, values,
                  {JP("引数が数値なのに引数を取得する変数が文字変数です."),
                   JP("引数が文字なのに引数を取得する変数が数値変数です.")});
}

void Cmd_SBG(ZScriptRunner& r) {
    const std::vector<ZValue> values = r.RunningFrame()->SubCallRet;
    FillVariables(r, values,
                  {JP("返り値が数値なのに返り値を取得する変数が文字変数です."),
                   JP("返り値が文字なのに返り値を取得する変数が数値変数です.")});
}

// ---- variables and numbers ----

void Cmd_CDF(ZScriptRunner& r) {
    for (int i = 0; i < r.ArgCount(); ++i) {
        const ZValue& v = r.Arg(i);
        if (!v.IsReference()) continue;  // the compiler has reported it
        int64_t count = v.Index();
        if (count <= 0) count = 1;
        if (count > kMaxLocalElements) {
            r.ReportError(v.m_Text + JP(" の要素数が多すぎます. ") + std::to_string(kMaxLocalElements) +
                          JP(" 個にします."));
            count = kMaxLocalElements;
        }
        r.Variables().DefineLocal(v.m_Text, static_cast<int>(count));
    }
}

// Stores values[k] into element start + k of the target, each in the first
// scope that holds it, up to the first element that no scope holds.
void StoreSeries(ZScriptRunner& r, const ZValue& target, int64_t count,
                 const std::function<int64_t(int64_t)>& valueAt) {
    const int64_t start = target.Index() > 0 ? target.Index() : 0;
    r.Variables().SetNumberSeries(target.m_Text, start, count, valueAt);
}

void Cmd_CSA(ZScriptRunner& r) {
    const int64_t first = r.GetArgFixed(2);
    const int64_t step = r.ArgCount() > 3 ? r.GetArgFixed(3) : 0;
    // Wrapping, not overflowing, for absurd steps.
    StoreSeries(r, r.Arg(0), r.GetArgInt(1), [&](int64_t k) {
        return static_cast<int64_t>(static_cast<uint64_t>(first) +
                                    static_cast<uint64_t>(k) * static_cast<uint64_t>(step));
    });
}

void Cmd_CSS(ZScriptRunner& r) {
    std::vector<int64_t> values;
    for (int i = 1; i < r.ArgCount(); ++i) values.push_back(r.GetArgFixed(i));
    StoreSeries(r, r.Arg(0), static_cast<int64_t>(values.size()),
                [&](int64_t k) { return values[static_cast<std::size_t>(k)]; });
}

void Cmd_FRD(ZScriptRunner& r) {
    const uint32_t bound = static_cast<uint32_t>(r.GetArgInt(1));
    const uint32_t result = bound == 0 ? 0 : static_cast<uint32_t>(g_System.Random()) % bound;
    r.Variables().SetNumber(r.Arg(0), static_cast<int64_t>(result) * fixed::kOne);
}

void Cmd_CLS(ZScriptRunner& r) { r.Variables().SetNumber(r.Arg(0), fixed::FromInt(g_System.LastSelect)); }

void Cmd_CIR(ZScriptRunner& r) { r.Variables().SetNumber(r.Arg(0), fixed::FromInt(g_System.InnerResult)); }

// ---- system state ----

void Cmd_CWC(ZScriptRunner& r) { g_System.SetCaption(r.GetArgString(0)); }

void Cmd_CIT(ZScriptRunner& r) {
    g_System.ClickInterruptFlag = 1;
    g_System.ClickInterruptFile = r.GetArgString(0);
}

void Cmd_CIE(ZScriptRunner&) { g_System.ClickInterruptFlag = 0; }

void Cmd_CIP(ZScriptRunner& r) {
    g_System.SystemMode = r.GetArgInt(0);
    if (r.ArgCount() > 1) g_System.SystemStr = r.GetArgString(1);
    r.FrameBreak();
}

void Cmd_CSM(ZScriptRunner& r) {
    g_System.SaveMessage[0] = r.GetArgString(0);
    g_System.SaveMessage[1] = r.GetArgString(1);
    g_System.SaveMosaic = r.GetArgInt(2);
}

void Cmd_CSE(ZScriptRunner&) { g_System.SaveEnabled = true; }
void Cmd_CSD(ZScriptRunner&) { g_System.SaveEnabled = false; }

// ---- "Game." values of the settings file ----

std::string GameKey(ZScriptRunner& r) { return "Game." + r.GetArgString(0); }

const std::string& SettingsFile() { return g_System.Paths.m_SettingsFile; }

void ReportUnwritten(ZScriptRunner& r, const std::string& key) {
    r.ReportError(JP("設定ファイルに ") + key + JP(" を書き込めませんでした."));
}

void Cmd_FWN(ZScriptRunner& r) {
    const std::string key = GameKey(r);
    if (!ZIniFile::SetFixed(SettingsFile(), key, r.GetArgFixed(1))) ReportUnwritten(r, key);
}

void Cmd_FWS(ZScriptRunner& r) {
    const std::string key = GameKey(r);
    if (!ZIniFile::SetString(SettingsFile(), key, r.GetArgString(1))) ReportUnwritten(r, key);
}

void Cmd_FRN(ZScriptRunner& r) {
    int64_t value = 0;
    if (!SettingsFile().empty() && ZIniFile::GetFixed(SettingsFile(), GameKey(r), value))
        r.Variables().SetNumber(r.Arg(1), value);
}

void Cmd_FRS(ZScriptRunner& r) {
    std::string value;
    if (!SettingsFile().empty() && ZIniFile::GetString(SettingsFile(), GameKey(r), value))
        r.Variables().SetString(r.Arg(1), value);
}

}  // namespace

void RegisterControlCommands(ZScriptRunner& r) {
    struct Entry {
        const char* name;
        ZCommandHandler handler;
    };
    static const Entry kEntries[] = {
        {"CFM", Cmd_CFM}, {"CED", Cmd_CED}, {"CJP", Cmd_CJP}, {"CJC", Cmd_CJC}, {"CJS", Cmd_CJS},
        {"CIF", Cmd_CIF}, {"CSJ", Cmd_CSJ}, {"CWT", Cmd_CWT}, {"CCW", Cmd_CCW}, {"CCT", Cmd_CCT},
        {"SBC", Cmd_SBC}, {"SBR", Cmd_SBR}, {"SBA", Cmd_SBA}, {"SBG", Cmd_SBG}, {"CDF", Cmd_CDF},
        {"CSA", Cmd_CSA}, {"CSS", Cmd_CSS}, {"FRD", Cmd_FRD}, {"CLS", Cmd_CLS}, {"CIR", Cmd_CIR},
        {"CWC", Cmd_CWC}, {"CIT", Cmd_CIT}, {"CIE", Cmd_CIE}, {"CIP", Cmd_CIP}, {"CSM", Cmd_CSM},
        {"CSE", Cmd_CSE}, {"CSD", Cmd_CSD}, {"FWN", Cmd_FWN}, {"FWS", Cmd_FWS}, {"FRN", Cmd_FRN},
        {"FRS", Cmd_FRS},
    };
    for (const Entry& e : kEntries) r.SetHandler(e.name, e.handler);
}
