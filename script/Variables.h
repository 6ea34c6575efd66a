// Script variables: arrays of fixed-point numbers ('#' names) and of strings
// ('$' names) in three kinds of scope. The work scope holds the running game's
// variables (saved with each save slot), the game scope the variables kept
// across runs (the game-variables file), and a stack of local scopes, one per
// subroutine level. Lookups try the current local scope, then the work scope,
// then the game scope.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/Definition.h"
#include "script/Expression.h"

class ZSerialize;

struct ZVariable {
    std::vector<int64_t> Numbers;      // '#' variables
    std::vector<std::string> Strings;  // '$' variables
};

class ZScope {
public:
    // Declares a variable of count elements; a second declaration of the same
    // key is reported and keeps the first.
    void Define(const std::string& name, int count);

    // False when the key is absent (out = 0 or ""), or, with the range message,
    // when the index is out of the declared range.
    bool GetNumber(const std::string& name, int64_t index, int64_t& out) const;
    bool GetString(const std::string& name, int64_t index, std::string& out) const;
    bool SetNumber(int64_t value, const std::string& name, int64_t index);
    bool SetString(const std::string& value, const std::string& name, int64_t index);
    // Copies values from element start on (a negative start skips -start
    // values); what does not fit is dropped. False only when the key is absent.
    bool SetNumbers(const std::vector<int64_t>& values, const std::string& name, int64_t start);

    void Clear() { VarData.clear(); }
    bool Has(const std::string& name) const { return VarData.count(FourByteKey(name)) != 0; }
    const ZVariable* Find(const std::string& name) const;

    // One scope block: id -1 the work scope (VWD), -2 the game scope (VGM),
    // 0 and up a local scope (VLC with that id). Save writes in ascending key
    // order; Load replaces each variable read whole and keeps the others.
    // Load returns false when the block is missing.
    void Save(ZSerialize& s, int id);
    bool Load(ZSerialize& s, int id);

    std::map<uint32_t, ZVariable> VarData;  // by four-byte key (FourByteKey)
};

class ZVariableStore : public ZVariableAccess {
public:
    ZVariableStore();

    void DefineLocal(const std::string& name, int count);
    void DefineWork(const std::string& name, int count);
    void DefineGame(const std::string& name, int count);

    void PushLocalScope();
    void PopLocalScope();      // never removes the last local scope
    void ResetLocalScopes();   // exactly one local scope, empty
    void ClearLocalScope();    // empties the current local scope

    int64_t GetNumber(const ZValue& value) override;
    std::string GetString(const ZValue& value) override;
    // A '#' reference as its number value, a '$' reference as its string value;
    // numbers and strings as they are; anything else is a mismatch and 0.
    ZValue ResolveValue(const ZValue& value);

    void SetNumberAt(int64_t number, const std::string& name, int64_t index);
    void SetStringAt(const std::string& text, const std::string& name, int64_t index);
    void SetNumber(const ZValue& reference, int64_t number) override;
    void SetString(const ZValue& reference, const std::string& text) override;
    void SetNumbers(const ZValue& reference, const std::vector<int64_t>& numbers);
    // Stores valueAt(k) into element start + k of a '#' variable for k from 0
    // to count - 1, each element in the first scope that holds it, as
    // SetNumberAt does: an index beyond a local array falls through to a
    // larger work or game array of the name. Stops at the first element that
    // no scope holds. One range line notes the first fall-through and one
    // line the stop, so a long series cannot flood the debug window.
    // Returns the number of elements stored.
    int64_t SetNumberSeries(const std::string& name, int64_t start, int64_t count,
                            const std::function<int64_t(int64_t)>& valueAt);

    // Work and local scopes (VWD, VAR, one VLC per local scope), for save slots.
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);
    // The game scope alone (VGM), for the game-variables file. Loading keeps
    // declared variables that the file lacks. False when the block is missing.
    void SaveGameScope(ZSerialize& s);
    bool LoadGameScope(ZSerialize& s);

    ZScope& WorkScope() { return m_WorkScope; }
    ZScope& GameScope() { return m_GameScope; }
    ZScope& CurrentLocalScope() { return m_LocalScopes.back(); }
    std::size_t LocalScopeCount() const { return m_LocalScopes.size(); }

private:
    // Tries the current local, the work and the game scope in turn; reports
    // the name as undeclared when none answers.
    template <typename F>
    bool InAnyScope(const std::string& name, F&& access);

    ZScope m_WorkScope;
    ZScope m_GameScope;
    std::vector<ZScope> m_LocalScopes;  // the last is the current one; never empty
};

// The engine-wide store of the scripts: created by the system start-up and
// destroyed by its shutdown (null outside).
extern ZVariableStore* g_VariableStore;

// The compile-time store: holds no variables; constant arguments are folded on it.
ZVariableStore& CompileTimeVariableStore();
