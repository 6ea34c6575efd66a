/*
 * Stores and looks up the scripts' variables and moves them to and from save data. A read or write
 * enters through ZVariableStore, which checks the kind of the value and then offers the access to
 * the current local, work and game scopes until one accepts it. ZScope finds the array by its
 * four-byte key and checks the index. Failures are logged and give 0 or an empty string, so a
 * faulty script line does not stop the game. Save and Load must make their serializer calls in the
 * same order.
 */
#include "script/Variables.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/Log.h"
#include "core/Serialize.h"
#include "platform/ErrorLog.h"

ZVariableStore* g_VariableStore = nullptr;

namespace {

// A declaration larger than this is cut to it: a game script must not be able
// to ask for gigabytes with one line.
constexpr int kMaxElements = 1 << 20;
// More local scopes than this in a save slot cannot come from a real game.
constexpr int kMaxLocalScopes = 4096;

void ReportMismatch() { LogErrorText(JP("型が一致しない.")); }

void ReportUndeclared(const std::string& name) {
    LogErrorText(JP("宣言されていない変数(") + name + JP(") にアクセスした."));
}

void ReportRange(const std::string& name) {
    LogErrorText(JP("変数(") + name + JP(") の添え字が宣言された範囲を超えた."));
}

// The sign is tested before the cast, since -1 as unsigned would be huge. An empty array has no
// valid index, which also covers asking a '#' variable for its Strings.
template <typename T>
bool InRange(const std::vector<T>& v, int64_t index) {
    return index >= 0 && static_cast<uint64_t>(index) < v.size();
}

// Local scopes share one tag and are told apart by the block number, which is their id; the two
// negative ids are saved under number 0.
const char* ScopeTag(int id) {
    if (id == -1) return "VWD";
    if (id == -2) return "VGM";
    return "VLC";
}

}  // namespace

// ---- ZScope ----

void ZScope::Define(const std::string& name, int count) {
    // Duplicates are judged by key, not by full name: two names with equal keys are one variable.
    uint32_t key = FourByteKey(name);
    if (VarData.count(key)) {
        LogErrorText(JP("既に宣言されている変数(") + name + JP(") を宣言した."));
        return;
    }
    // A negative count declares a variable without elements: the name is then known, but every
    // index into it is out of range.
    if (count < 0) count = 0;
    if (count > kMaxElements) {
        CErrorLog::Write("ZScope::Define %s: %d elements cut to %d", name.c_str(), count, kMaxElements);
        count = kMaxElements;
    }
    ZVariable& v = VarData[key];
    char sigil = name.empty() ? '\0' : name[0];
    if (sigil == '#')
        v.Numbers.assign(static_cast<std::size_t>(count), 0);
    else if (sigil == '$')
        v.Strings.assign(static_cast<std::size_t>(count), std::string());
    else
        CErrorLog::WriteText("ZScope::Define" + name);
}

// The pointer leads into the map. Adding other variables leaves it valid; Clear or replacing the
// scope does not.
const ZVariable* ZScope::Find(const std::string& name) const {
    auto it = VarData.find(FourByteKey(name));
    return it == VarData.end() ? nullptr : &it->second;
}

namespace {

// The element of a variable in a scope, or null: absent (quietly) or out of
// the declared range (reported).
template <typename Data, typename T>
auto* ElementOf(Data& data, const std::string& name, int64_t index, std::vector<T> ZVariable::*member) {
    auto it = data.find(FourByteKey(name));
    using Element = std::conditional_t<std::is_const_v<Data>, const T, T>;
    // The casts give every return the same pointer type, which the deduced return type requires; a
    // bare nullptr would not compile.
    if (it == data.end()) return static_cast<Element*>(nullptr);
    auto& vec = it->second.*member;
    // The message is logged here even if a wider scope then accepts the access: index 5 with a
    // local array of 3 and a work array of 10 logs one line and uses the work element.
    if (!InRange(vec, index)) {
        ReportRange(name);
        return static_cast<Element*>(nullptr);
    }
    return &vec[static_cast<std::size_t>(index)];
}

}  // namespace

// Writes out on failure too, so a value left by an earlier scope's attempt cannot survive.
bool ZScope::GetNumber(const std::string& name, int64_t index, int64_t& out) const {
    const int64_t* e = ElementOf(VarData, name, index, &ZVariable::Numbers);
    out = e ? *e : 0;
    return e != nullptr;
}

bool ZScope::GetString(const std::string& name, int64_t index, std::string& out) const {
    const std::string* e = ElementOf(VarData, name, index, &ZVariable::Strings);
    out = e ? *e : std::string();
    return e != nullptr;
}

bool ZScope::SetNumber(int64_t value, const std::string& name, int64_t index) {
    int64_t* e = ElementOf(VarData, name, index, &ZVariable::Numbers);
    if (e) *e = value;
    return e != nullptr;
}

bool ZScope::SetString(const std::string& value, const std::string& name, int64_t index) {
    std::string* e = ElementOf(VarData, name, index, &ZVariable::Strings);
    if (e) *e = value;
    return e != nullptr;
}

// With start -2 and five values, values 2 to 4 go to elements 0 to 2. With start 3, four values
// and five elements, only the first two are stored, in elements 3 and 4.
bool ZScope::SetNumbers(const std::vector<int64_t>& values, const std::string& name, int64_t start) {
    auto it = VarData.find(FourByteKey(name));
    if (it == VarData.end()) return false;
    std::vector<int64_t>& dst = it->second.Numbers;
    std::size_t from = 0;  // first source value
    std::size_t at = 0;    // first destination element
    if (start < 0) {
        // -start could overflow for INT64_MIN; anything beyond the source skips all.
        uint64_t skip = start == INT64_MIN ? UINT64_MAX : static_cast<uint64_t>(-start);
        // Nothing fits, yet the answer is true: the name was found here, so the store must not go
        // on to a wider scope. A bulk copy therefore never falls through as a single write does.
        if (skip >= values.size()) return true;
        from = static_cast<std::size_t>(skip);
    } else {
        if (static_cast<uint64_t>(start) >= dst.size()) return true;
        at = static_cast<std::size_t>(start);
    }
    for (; from < values.size() && at < dst.size(); ++from, ++at) dst[at] = values[from];
    return true;
}

void ZScope::Save(ZSerialize& s, int id) {
    s.Start(ScopeTag(id), id < 0 ? 0 : id);
    int count = static_cast<int>(VarData.size());
    s.Set(count, "VarData.size()");
    // Both arrays are written for each variable, the unused one empty, so Load needs no record of
    // the variable's kind.
    for (auto& [key, var] : VarData) {
        uint32_t k = key;
        s.SetVarName(k);
        s.Set(&var.Numbers, "Numbers");
        s.Set(&var.Strings, "Strings");
    }
    s.End();
}

bool ZScope::Load(ZSerialize& s, int id) {
    if (!s.Start(ScopeTag(id), id < 0 ? 0 : id)) return false;
    int count = 0;
    s.Set(count, "VarData.size()");
    // Each variable takes at least three words (name and two counts): a count
    // beyond what the block holds comes from a damaged file.
    auto remaining = [&s]() -> std::size_t {
        return s.CurrentBlock() >= 0 ? s.Block(static_cast<std::size_t>(s.CurrentBlock())).size() : 0;
    };
    // The remaining size is asked again before each variable, so a false count ends the loop when
    // the data runs short. With no open block it is 0 and nothing is read.
    for (int i = 0; i < count && remaining() >= 3; ++i) {
        uint32_t key = 0;
        ZVariable var;
        s.SetVarName(key);
        s.Set(&var.Numbers, "Numbers");
        s.Set(&var.Strings, "Strings");
        VarData[key] = std::move(var);
    }
    s.End();
    return true;
}

// ---- ZVariableStore ----

ZVariableStore::ZVariableStore() : m_LocalScopes(1) {}

template <typename F>
bool ZVariableStore::InAnyScope(const std::string& name, F&& access) {
    // The short circuit makes the first accepting scope the only one written, and lets a local
    // variable hide a work or game variable of the same name.
    if (access(CurrentLocalScope()) || access(m_WorkScope) || access(m_GameScope)) return true;
    // Access answers false for a bad index as well as for an absent name, so this line can follow
    // a range message.
    ReportUndeclared(name);
    return false;
}

void ZVariableStore::DefineLocal(const std::string& name, int count) { CurrentLocalScope().Define(name, count); }
void ZVariableStore::DefineWork(const std::string& name, int count) { m_WorkScope.Define(name, count); }
void ZVariableStore::DefineGame(const std::string& name, int count) { m_GameScope.Define(name, count); }

// The caller's locals are out of reach until the matching pop, as lookups use only the last scope.
// Growing the vector may move the scopes, so references from CurrentLocalScope must not be kept
// across this call.
void ZVariableStore::PushLocalScope() { m_LocalScopes.emplace_back(); }

void ZVariableStore::PopLocalScope() {
    // CurrentLocalScope takes the back of the vector, which is undefined when it is empty; a
    // surplus pop therefore does nothing.
    if (m_LocalScopes.size() > 1) m_LocalScopes.pop_back();
}

void ZVariableStore::ResetLocalScopes() {
    m_LocalScopes.clear();
    m_LocalScopes.emplace_back();
}

void ZVariableStore::ClearLocalScope() { CurrentLocalScope().Clear(); }

int64_t ZVariableStore::GetNumber(const ZValue& value) {
    if (value.IsNumber()) return value.m_Number;
    if (!value.IsNumberRef()) {
        ReportMismatch();
        return 0;
    }
    const std::string& name = value.m_Text;
    int64_t index = value.Index();
    int64_t out = 0;
    if (!InAnyScope(name, [&](ZScope& sc) { return sc.GetNumber(name, index, out); })) out = 0;
    return out;
}

std::string ZVariableStore::GetString(const ZValue& value) {
    if (value.IsString()) return value.StringValue();
    if (!value.IsStringRef()) {
        ReportMismatch();
        return std::string();
    }
    const std::string& name = value.m_Text;
    int64_t index = value.Index();
    std::string out;
    if (!InAnyScope(name, [&](ZScope& sc) { return sc.GetString(name, index, out); })) out.clear();
    return out;
}

ZValue ZVariableStore::ResolveValue(const ZValue& value) {
    if (value.IsNumberRef()) return ZValue::Number(GetNumber(value));
    if (value.IsStringRef()) return ZValue::String(GetString(value));
    if (value.IsNumber() || value.IsString()) return value;
    ReportMismatch();
    return ZValue::Number(0);
}

void ZVariableStore::SetNumberAt(int64_t number, const std::string& name, int64_t index) {
    // Checked before the lookup so that a '$' name is reported as a mismatch; its Numbers array is
    // empty and would otherwise give a range message.
    if (name.empty() || name[0] != '#') {
        ReportMismatch();
        return;
    }
    InAnyScope(name, [&](ZScope& sc) { return sc.SetNumber(number, name, index); });
}

void ZVariableStore::SetStringAt(const std::string& text, const std::string& name, int64_t index) {
    if (name.empty() || name[0] != '$') {
        ReportMismatch();
        return;
    }
    InAnyScope(name, [&](ZScope& sc) { return sc.SetString(text, name, index); });
}

void ZVariableStore::SetNumber(const ZValue& reference, int64_t number) {
    SetNumberAt(number, reference.m_Text, reference.Index());
}

void ZVariableStore::SetString(const ZValue& reference, const std::string& text) {
    SetStringAt(text, reference.m_Text, reference.Index());
}

void ZVariableStore::SetNumbers(const ZValue& reference, const std::vector<int64_t>& numbers) {
    if (!reference.IsNumberRef()) {
        ReportMismatch();
        return;
    }
    const std::string& name = reference.m_Text;
    int64_t start = reference.Index();
    InAnyScope(name, [&](ZScope& sc) { return sc.SetNumbers(numbers, name, start); });
}

int64_t ZVariableStore::SetNumberSeries(const std::string& name, int64_t start, int64_t count,
                                        const std::function<int64_t(int64_t)>& valueAt) {
    if (count <= 0) return 0;
    if (name.empty() || name[0] != '#') {
        ReportMismatch();
        return 0;
    }
    const uint32_t key = FourByteKey(name);
    // These pointers and the element found below are held while valueAt runs, so valueAt may read
    // variables but must not push, pop or clear scopes.
    ZScope* const scopes[] = {&CurrentLocalScope(), &m_WorkScope, &m_GameScope};
    bool fallThroughNoted = false;
    // The scope is chosen anew for each element. With a local array of 3, a work array of 10,
    // start 0 and count 12, elements 0 to 2 go to the local array and 3 to 9 to the work array; k
    // = 10 finds none and 10 is returned. A negative start stops at once with 0, unlike
    // SetNumbers, which skips values.
    for (int64_t k = 0; k < count; ++k) {
        const int64_t index = start + k;
        int64_t* element = nullptr;
        bool declared = false;  // some scope has the name
        bool passed = false;    // a scope that has it, but not this element, was passed over
        for (ZScope* scope : scopes) {
            auto it = scope->VarData.find(key);
            if (it == scope->VarData.end()) continue;
            declared = true;
            std::vector<int64_t>& numbers = it->second.Numbers;
            if (InRange(numbers, index)) {
                element = &numbers[static_cast<std::size_t>(index)];
                break;
            }
            passed = true;
        }
        if (!element) {
            if (declared) ReportRange(name);
            else ReportUndeclared(name);
            return k;
        }
        if (passed && !fallThroughNoted) {
            ReportRange(name);
            fallThroughNoted = true;
        }
        *element = valueAt(k);
    }
    return count;
}

void ZVariableStore::SaveState(ZSerialize& s) {
    s.SetMode(true);
    m_WorkScope.Save(s, -1);
    s.Start("VAR", 0);
    int count = static_cast<int>(m_LocalScopes.size());
    s.Set(count, "LocalScope.size()");
    s.End();
    for (std::size_t i = 0; i < m_LocalScopes.size(); ++i) m_LocalScopes[i].Save(s, static_cast<int>(i));
}

void ZVariableStore::LoadState(ZSerialize& s) {
    s.SetMode(false);
    // A slot without its work-scope block keeps the running work scope rather
    // than losing every variable.
    ZScope work;
    // Loading into a fresh scope and moving it replaces the work scope whole: variables the slot
    // lacks disappear. Loading straight into m_WorkScope would merge them.
    if (work.Load(s, -1)) m_WorkScope = std::move(work);
    else CErrorLog::WriteText("ZVariableStore::LoadState VWD");
    // Stays 1 when the "VAR" block is missing, so the first local scope is still looked for.
    int count = 1;
    if (s.Start("VAR", 0)) {
        s.Set(count, "LocalScope.size()");
        s.End();
    }
    // There is always a current local scope.
    if (count < 1) count = 1;
    // Each local scope has a block of its own: more than the data holds is damage.
    const int blocks = static_cast<int>(std::min<std::size_t>(s.BlockCount(), kMaxLocalScopes));
    // A count of 50000 in data of 12 blocks becomes 12; with no blocks it becomes 1.
    if (count > blocks) count = std::max(1, blocks);
    // All scopes start empty, so one whose block is missing stays empty instead of keeping
    // variables from before the load.
    m_LocalScopes.assign(static_cast<std::size_t>(count), ZScope());
    for (int i = 0; i < count; ++i) m_LocalScopes[static_cast<std::size_t>(i)].Load(s, i);
}

void ZVariableStore::SaveGameScope(ZSerialize& s) {
    s.SetMode(true);
    m_GameScope.Save(s, -2);
}

bool ZVariableStore::LoadGameScope(ZSerialize& s) {
    s.SetMode(false);
    // Loads directly into the live scope, which is what keeps declared variables absent from the
    // file.
    return m_GameScope.Load(s, -2);
}

ZVariableStore& CompileTimeVariableStore() {
    // Built on the first call and shared by all callers, so it does not depend on the engine's
    // start-up. Nothing may be defined in it, or constant folding would see variables.
    static ZVariableStore store;
    return store;
}
