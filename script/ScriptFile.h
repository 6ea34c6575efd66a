// The line-file model: scenario scripts and every definition file are line
// files. ZScriptFile splits a file into CR LF lines, classifies each by its
// first byte (label ':', command '@', definition '#'/'$', skipped ';' or empty,
// else message text), keeps definition lines for the accessors, stores label,
// command and message lines as compiled line records and indexes the labels.
// The same object is a frame of the script call stack: it hands the executor
// one line at a time (FetchNextLine).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/Definition.h"
#include "script/Expression.h"

// One compiled argument: a view into the bytes of its line, valid while the
// line lives.
struct ZScriptArg {
    char m_Letter = 0;            // signature letter; 0 beyond the signature
    bool m_Folded = false;        // m_Rpn is a single value folded at load time
    std::string_view m_VarName;   // variable arguments: the variable's name
    ZRpnView m_Rpn;               // tokens in reverse Polish order, or one folded value
};

// Reads the compiled argument at p; returns where the next one begins.
const char* DecodeCompactArg(const char* p, ZScriptArg& out);

// The compiled arguments of a line in order (a view, as ZScriptArg).
class ZScriptArgs {
public:
    using Iterator = ZCompactWalk<ZScriptArg, &DecodeCompactArg>;

    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // Walks from the first argument.
    ZScriptArg operator[](std::size_t k) const { return begin().At(k); }
    Iterator begin() const { return Iterator(m_First, m_Count); }
    Iterator end() const { return Iterator(); }

private:
    friend class ZScriptLine;
    const char* m_First = nullptr;
    std::size_t m_Count = 0;
};

// What a line compiler collects of a line's arguments before the line takes
// them (ZScriptLine::SetArgs).
class ZScriptArgsBuilder {
public:
    void Add(char letter, bool folded, std::string_view varName, const std::deque<ZValue>& rpn);

private:
    friend class ZScriptLine;
    std::string m_Bytes;
    std::size_t m_Count = 0;
    std::string m_Tokens;  // one argument's tokens, kept for its capacity
};

// One compiled line. Its source and its compiled arguments share one block of
// bytes of just their size, so a script costs little more than its text.
class ZScriptLine {
public:
    // -1 label, 0 message text, else the three-letter command index.
    int32_t m_Command = 0;
    int32_t m_LineNo = 0;         // 1-based; a message block's last text line

    ZScriptLine() = default;
    ZScriptLine(const ZScriptLine& other);
    ZScriptLine& operator=(const ZScriptLine& other);
    ZScriptLine(ZScriptLine&&) noexcept = default;
    ZScriptLine& operator=(ZScriptLine&&) noexcept = default;

    // The line starts again: command 0, this source (a message block joined)
    // and number, no arguments.
    void Reset(std::string_view source, int lineNo);
    // Replaces the arguments; the source stays.
    void SetArgs(const ZScriptArgsBuilder& args);

    std::string_view Source() const;
    ZScriptArgs Args() const;

private:
    std::size_t _under_BlockSize() const;
    // Source size, source, argument count, then per argument: letter, folded,
    // name size, name, token count, token bytes size, token bytes. Null for a
    // line never reset: empty source, no arguments.
    std::unique_ptr<char[]> m_Bytes;
};

namespace script_line {
constexpr int32_t kLabel = -1;
constexpr int32_t kMessage = 0;
// A command line the compiler rejected (no such command, not three capitals,
// no blank after the name): never run, never shown as text.
constexpr int32_t kRejected = -3;
// Answer of LineCommand and LineSourceNumber for an index out of range.
constexpr int32_t kOutOfRange = -2;
// Limits of the loader.
constexpr std::size_t kLineBuffer = 99999;          // a line of 99,999 bytes or more does not fit
constexpr std::size_t kMessageBuffer = 100000;      // a message block holds at most 99,999 bytes
constexpr int kStepLineLimit = 1000;                // the 1,000th fetch of a step stops it
}  // namespace script_line

// The index of "@XYZ" style letters, or -1 when any is not A..Z.
int ThreeLetterIndex(char c1, char c2, char c3);

// What the line loader and fetcher need of the read marks of scenario scripts.
class ZReadMarks {
public:
    virtual ~ZReadMarks() = default;
    virtual int Register(const std::string& name, int lineCount) = 0;
    virtual bool IsPassed(int index, int line) = 0;
    virtual void SetPassed(int index, int line) = 0;
};
// The engine-wide read marks that Load registers ".zsn" files with; null (the
// default) keeps no marks.
void SetScriptReadMarks(ZReadMarks* marks);
ZReadMarks* ScriptReadMarks();

// Turns one label, command or message line into its record. The engine's line
// compiler installs itself here; without one, command lines keep their text
// and their arguments tokenized as plain expressions.
using ZLineCompiler = void (*)(const std::string& text, int lineNo, ZScriptLine& out);
void SetLineCompiler(ZLineCompiler compiler);
void CompileLinePlain(const std::string& text, int lineNo, ZScriptLine& out);

// Evaluates a line's compiled arguments into values. The engine's compiler
// installs its run-time evaluation here; without one, folded arguments and
// single variables are taken as they stand and the rest evaluated.
using ZArgumentEvaluator = void (*)(const ZScriptLine& line, ZVariableAccess& store,
                                    std::vector<ZValue>& out);
void SetArgumentEvaluator(ZArgumentEvaluator evaluator);

class ZLineSource;
class ZSerialize;

class ZScriptFile {
public:
    ZScriptFile();
    ~ZScriptFile() = default;
    ZScriptFile(const ZScriptFile& other);
    ZScriptFile& operator=(const ZScriptFile& other);
    ZScriptFile(ZScriptFile&& other) noexcept;
    ZScriptFile& operator=(ZScriptFile&& other) noexcept;

    void Clear();
    // Loads a line file by name (through the built-in and resource files).
    // startLine -1 leaves the position at 0. False only when it cannot be
    // opened. A line that does not fit ends the reading there (logged with the
    // file name and line number); the lines before it are loaded and the
    // result is true, so a definition file with one bad line keeps the rest.
    bool Load(const std::string& name, int startLine = -1);
    // The same from bytes in memory (name as if loaded from it).
    bool LoadFromMemory(const std::string& name, std::string_view bytes, int startLine = -1);
    // The same from lines already split (built-in files).
    bool LoadFromLines(const std::string& name, const std::vector<std::string>& lines, int startLine = -1);
    void Rewind();
    void CopyFrom(const ZScriptFile& other, int startLine);

    bool FetchNextLine(int& outCommand, int& outLineIndex, bool* outAlreadyRead = nullptr);

    int LineCount() const { return m_Lines ? static_cast<int>(m_Lines->size()) : 0; }
    int LineCommand(int i) const;
    int LineSourceNumber(int i) const;
    std::string LineText(int i) const;
    const ZScriptLine* Line(int i) const;
    void EvaluateLineArguments(int i, ZVariableAccess& store);

    int FindLabel(std::string_view name) const;
    int JumpToLabel(std::string_view name);
    int FindNumberedLabel(int n) const;

    std::string FileName() const { return m_FileName; }
    std::string Directory() const { return m_Directory; }

    // The "SCF" block (id = the frame's place in the call stack): file name,
    // position and the three value vectors. LoadFrame reads the file again
    // from its name; false when the block is missing or the file did not load.
    void SaveFrame(ZSerialize& serializer, int index);
    bool LoadFrame(ZSerialize& serializer, int index);

    // Definition accessors.
    void SelectDefinition(std::string_view key);
    bool NextDefNumber(int64_t& out, int64_t defaultValue);
    bool NextDefString(std::string& out, const std::string& defaultValue);
    bool GetDefNumber(std::string_view key, int64_t& out, int64_t defaultValue);
    bool GetDefString(std::string_view key, std::string& out, const std::string& defaultValue);
    // 0 all n read, 1 none (values used up or key absent), -1 a group cut short.
    int ReadDefNumbers(int64_t* out, int n);
    int ReadDefStrings(std::string* out, int n);
    // Whether the file has the key at all.
    bool HasDefinition(std::string_view key) const;

    // Execution state (the executor and the call stack work on these).
    std::vector<ZValue> Argument;
    std::vector<ZValue> SubCallArg;
    std::vector<ZValue> SubCallRet;

    int32_t m_ExecLine = 0;
    bool m_End = false;
    bool m_Break = false;
    int32_t m_StepLines = 0;
    int32_t m_PassedIndex = -1;

private:
    bool _under_Load(const std::string& name, ZLineSource& source, int startLine);
    void _under_AddDefinition(const std::string& line);
    void _under_AppendLine(const std::string& text, int lineNo);
    void _under_RepointSelection();

    std::string m_FileName;
    std::map<uint32_t, ZDefinition> m_Definitions;
    // The compiled lines never change once loaded, so the copies of a file
    // (frames that reuse it) share them; a load fills a vector of its own.
    std::shared_ptr<std::vector<ZScriptLine>> m_Lines;
    std::map<uint32_t, int32_t> m_Labels;
    std::string m_Directory;
    ZDefinition* m_Selected = nullptr;
    uint32_t m_SelectedKey = 0;
    ZDefinition m_NoDefinition;
};
