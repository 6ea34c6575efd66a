/*
 * Turns script text into compiled lines and steps through them. Memory, line lists and files are
 * each wrapped in a ZLineSource, and _under_Load pulls lines from it, joins message text into
 * blocks, records labels and definitions and compiles the rest. A compiled line keeps its source
 * and arguments in one packed heap block that is decoded on demand. FetchNextLine then hands out
 * one line index at a time and EvaluateLineArguments fills Argument for it. Copies of a script
 * share the compiled lines but keep their own position. The read marks, line compiler and
 * evaluator are pointers shared by all scripts, so a compiler or read marks must be set before the
 * load they should affect.
 */
#include "script/ScriptFile.h"

#include <cstring>
#include <utility>

#include "core/Cp932.h"
#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/Serialize.h"

namespace {

// Not owned: whoever sets it must set it back to null before the object dies, as the destructor of
// ZPassedLine does. While it is null, no script is registered and no line is tested or marked.
ZReadMarks* g_ReadMarks = nullptr;
ZLineCompiler g_LineCompiler = nullptr;
ZArgumentEvaluator g_ArgumentEvaluator = nullptr;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

// The loader's view of a file: the next line without its CR LF.
// 0 a line, 1 no more lines, 2 the line does not fit the line buffer.
class ZLineSource {
public:
    virtual ~ZLineSource() = default;
    virtual int Next(std::string& line) = 0;
};

namespace {

class BufferSource final : public ZLineSource {
public:
    // Holds only a view, so the bytes must outlive the source; the compiled lines copy what they
    // need.
    explicit BufferSource(std::string_view bytes) : m_Bytes(bytes) {}
    int Next(std::string& line) override {
        if (m_Pos >= m_Bytes.size()) return 1;
        // Only the pair CR LF ends a line, so a lone LF stays inside the text.
        std::size_t end = m_Bytes.find("\r\n", m_Pos);
        const std::size_t stop = end == std::string_view::npos ? m_Bytes.size() : end;
        // The longest accepted line is kLineBuffer - 1 bytes, the same as ReaderSource, whose
        // buffer also holds the ending zero. The position does not move here, so another call
        // would report the same line again.
        if (stop - m_Pos >= script_line::kLineBuffer) return 2;
        line.assign(m_Bytes.substr(m_Pos, stop - m_Pos));
        // A final CR LF adds no empty line: "a CR LF b CR LF" gives "a", "b" and then 1.
        m_Pos = end == std::string_view::npos ? m_Bytes.size() : end + 2;
        return 0;
    }

private:
    std::string_view m_Bytes;
    std::size_t m_Pos = 0;
};

class VectorSource final : public ZLineSource {
public:
    // Refers to the caller's vector, which must stay alive and unchanged while lines are being
    // read.
    explicit VectorSource(const std::vector<std::string>& lines) : m_Lines(lines) {}
    int Next(std::string& line) override {
        if (m_Index >= m_Lines.size()) return 1;
        if (m_Lines[m_Index].size() >= script_line::kLineBuffer) return 2;
        line = m_Lines[m_Index++];
        return 0;
    }

private:
    const std::vector<std::string>& m_Lines;
    std::size_t m_Index = 0;
};

// Lines of a built-in or disk file, read through the built-in file reader.
class ReaderSource final : public ZLineSource {
public:
    explicit ReaderSource(ZProxyFileReader& reader) : m_Reader(reader), m_Buffer(script_line::kLineBuffer) {}
    int Next(std::string& line) override {
        const int rc = m_Reader.ReadLine(m_Buffer.data(), static_cast<int>(m_Buffer.size()));
        if (rc == 2) return 2;
        // Every other non-zero code counts as the end of the lines, so the loader finishes
        // normally with what it has.
        if (rc != 0) return 1;
        // Copies up to the first zero byte, whereas the other two sources keep zero bytes inside a
        // line.
        line.assign(m_Buffer.data());
        return 0;
    }

private:
    ZProxyFileReader& m_Reader;
    std::vector<char> m_Buffer;
};

void AppendCut(std::string& block, const std::string& text, bool& reported, const std::string& fileName,
               int lineNo) {
    // The block never grows past kMessageBuffer - 1 bytes, which keeps this unsigned subtraction
    // from wrapping.
    const std::size_t room = script_line::kMessageBuffer - 1 - block.size();
    if (text.size() <= room) {
        block += text;
        return;
    }
    // Cut by the CP932 helper and not with substr, since a plain byte cut could split a
    // double-byte letter.
    block += cp932::Cut(text, room);
    // The flag lives as long as the block, so a message running over many lines is reported once.
    if (!reported) {
        reported = true;
        LogError("%s", (fileName + JP(" の ") + std::to_string(lineNo) +
                        JP(" 行目でメッセージが長すぎるため、以降の文字を切り捨てました.")).c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------------------

int ThreeLetterIndex(char c1, char c2, char c3) {
    if (!IsUpper(c1) || !IsUpper(c2) || !IsUpper(c3)) return -1;
    // The letters are digits in base 26: "AAA" is 0, "ABC" is 0 * 676 + 1 * 26 + 2 = 28 and "ZZZ"
    // is 17575.
    return (c1 - 'A') * 676 + (c2 - 'A') * 26 + (c3 - 'A');
}

void SetScriptReadMarks(ZReadMarks* marks) { g_ReadMarks = marks; }
ZReadMarks* ScriptReadMarks() { return g_ReadMarks; }
// Null brings back CompileLinePlain. Lines that are already compiled stay as they are.
void SetLineCompiler(ZLineCompiler compiler) { g_LineCompiler = compiler; }
void SetArgumentEvaluator(ZArgumentEvaluator evaluator) { g_ArgumentEvaluator = evaluator; }

// ---------------------------------------------------------------------------

namespace {

// Moves p past the count it reads, so the order of the GetSize calls must follow the order in
// which the counts were written.
std::size_t GetSize(const char*& p) { return static_cast<std::size_t>(compact::GetCount(p)); }

// A line's block: the source and its size, the argument count, the arguments.
std::unique_ptr<char[]> MakeBlock(std::string_view source, std::size_t argCount, std::string_view args) {
    std::string sourceSize, count;
    compact::PutCount(sourceSize, source.size());
    compact::PutCount(count, argCount);
    // The memory starts uninitialised and is exactly the sum of the four parts. The total is not
    // stored; _under_BlockSize finds it again by walking the arguments.
    auto block = std::make_unique_for_overwrite<char[]>(sourceSize.size() + source.size() + count.size() + args.size());
    char* p = block.get();
    for (std::string_view part : {std::string_view(sourceSize), source, std::string_view(count), args}) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!part.empty()) std::memcpy(p, part.data(), part.size());
        p += part.size();
    }
    return block;
}

}  // namespace

// Reads one argument in the order ZScriptArgsBuilder::Add writes it: letter, folded flag, name
// size, name, token count, token bytes, tokens. The two must change together. The name and the
// tokens are views into the line's block and die with it.
const char* DecodeCompactArg(const char* p, ZScriptArg& out) {
    out.m_Letter = *p++;
    out.m_Folded = *p++ != 0;
    const std::size_t nameSize = GetSize(p);
    out.m_VarName = std::string_view(p, nameSize);
    p += nameSize;
    const std::size_t tokens = GetSize(p);
    const std::size_t bytes = GetSize(p);
    out.m_Rpn = ZRpnView(p, tokens);
    // The stored byte size leads straight to the next argument without decoding the tokens.
    return p + bytes;
}

void ZScriptArgsBuilder::Add(char letter, bool folded, std::string_view varName, const std::deque<ZValue>& rpn) {
    m_Bytes += letter;
    m_Bytes += static_cast<char>(folded ? 1 : 0);
    compact::PutCount(m_Bytes, varName.size());
    m_Bytes += varName;
    compact::PutCount(m_Bytes, rpn.size());
    // The tokens are packed into a scratch string first because their byte size has to stand in
    // front of them.
    m_Tokens.clear();
    AppendCompactRpn(m_Tokens, rpn);
    compact::PutCount(m_Bytes, m_Tokens.size());
    m_Bytes += m_Tokens;
    ++m_Count;
}

ZScriptLine::ZScriptLine(const ZScriptLine& other) : m_Command(other.m_Command), m_LineNo(other.m_LineNo) {
    if (!other.m_Bytes) return;
    const std::size_t size = other._under_BlockSize();
    // Each copy gets its own block, so views taken from one line never depend on another line's
    // lifetime.
    m_Bytes = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(m_Bytes.get(), other.m_Bytes.get(), size);
}

ZScriptLine& ZScriptLine::operator=(const ZScriptLine& other) {
    // Builds the full copy before moving it in, so a failed allocation leaves this line unchanged.
    if (this != &other) *this = ZScriptLine(other);
    return *this;
}

void ZScriptLine::Reset(std::string_view source, int lineNo) {
    m_Command = script_line::kMessage;
    m_LineNo = lineNo;
    // Writes a block with zero arguments at once, so Source and Args already work before SetArgs.
    // Views taken from the former block are dead afterwards.
    m_Bytes = MakeBlock(source, 0, std::string_view());
}

void ZScriptLine::SetArgs(const ZScriptArgsBuilder& args) {
    // Source() points into the old block. That is fine here because MakeBlock has copied it before
    // the assignment frees the old one.
    m_Bytes = MakeBlock(Source(), args.m_Count, args.m_Bytes);
}

std::string_view ZScriptLine::Source() const {
    if (!m_Bytes) return std::string_view();
    const char* p = m_Bytes.get();
    const std::size_t size = GetSize(p);
    return std::string_view(p, size);
}

ZScriptArgs ZScriptLine::Args() const {
    ZScriptArgs args;
    if (!m_Bytes) return args;
    const std::string_view source = Source();
    // The argument count follows directly behind the last source byte.
    const char* p = source.data() + source.size();
    args.m_Count = GetSize(p);
    args.m_First = p;
    return args;
}

// The arguments are the last part of the block, so the end of the last one is the end of the
// block. Call it only on a line that has a block, as the copy constructor does.
std::size_t ZScriptLine::_under_BlockSize() const {
    const ZScriptArgs args = Args();
    const char* p = args.m_First;
    ZScriptArg arg;
    for (std::size_t i = 0; i < args.m_Count; ++i) p = DecodeCompactArg(p, arg);
    return static_cast<std::size_t>(p - m_Bytes.get());
}

// ---------------------------------------------------------------------------

void CompileLinePlain(const std::string& text, int lineNo, ZScriptLine& out) {
    out.Reset(text, lineNo);
    if (text.empty() || text[0] != '@') {
        out.m_Command = !text.empty() && text[0] == ':' ? script_line::kLabel : script_line::kMessage;
        return;
    }
    // "@ABC" and "@ABC 1" both give command 28; "@AB" is too short and "@ABCD" has no blank or tab
    // after the code, so both become kRejected.
    const int index = text.size() >= 4 ? ThreeLetterIndex(text[1], text[2], text[3]) : -1;
    if (index < 0 || (text.size() > 4 && text[4] != ' ' && text[4] != '\t')) {
        out.m_Command = script_line::kRejected;
        return;
    }
    out.m_Command = index;
    // Skips the one separator as well: "@ABC 1,2" leaves "1,2", while a bare "@ABC" leaves nothing
    // and gets no arguments.
    const std::string_view rest = std::string_view(text).substr(text.size() > 4 ? 5 : 4);
    std::size_t pos = 0;
    ZScriptArgsBuilder args;
    std::deque<ZValue> rpn;
    std::string varName;
    while (pos < rest.size()) {
        // The return value is the number of bytes consumed. It has to be at least 1, or this loop
        // would not end.
        pos += TokenizeArgument(rest.substr(pos), false, &out, rpn, varName);
        args.Add(0, false, varName, rpn);
    }
    // Attached only after the loop, since every SetArgs rebuilds the whole block.
    out.SetArgs(args);
}

// ---------------------------------------------------------------------------

ZScriptFile::ZScriptFile() { Clear(); }

// The compiled lines are shared through their pointer, but the definitions are copied, so the
// selection must be looked up again in the new map.
ZScriptFile::ZScriptFile(const ZScriptFile& other)
    : Argument(other.Argument), SubCallArg(other.SubCallArg), SubCallRet(other.SubCallRet),
      m_ExecLine(other.m_ExecLine), m_End(other.m_End), m_Break(other.m_Break),
      m_StepLines(other.m_StepLines), m_PassedIndex(other.m_PassedIndex),
      m_FileName(other.m_FileName), m_Definitions(other.m_Definitions), m_Lines(other.m_Lines),
      m_Labels(other.m_Labels), m_Directory(other.m_Directory), m_SelectedKey(other.m_SelectedKey),
      m_NoDefinition(other.m_NoDefinition) {
    _under_RepointSelection();
    // Needed because the lookup by key alone could hit a definition whose key equals the one left
    // in m_SelectedKey when nothing is selected.
    if (other.m_Selected == &other.m_NoDefinition) m_Selected = &m_NoDefinition;
}

ZScriptFile& ZScriptFile::operator=(const ZScriptFile& other) {
    if (this != &other) {
        // The copy is finished before anything here changes, so an exception while copying leaves
        // this script whole.
        ZScriptFile copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ZScriptFile::ZScriptFile(ZScriptFile&& other) noexcept
    : Argument(std::move(other.Argument)), SubCallArg(std::move(other.SubCallArg)),
      SubCallRet(std::move(other.SubCallRet)), m_ExecLine(other.m_ExecLine), m_End(other.m_End),
      m_Break(other.m_Break), m_StepLines(other.m_StepLines), m_PassedIndex(other.m_PassedIndex),
      m_FileName(std::move(other.m_FileName)), m_Definitions(std::move(other.m_Definitions)),
      m_Lines(std::move(other.m_Lines)), m_Labels(std::move(other.m_Labels)),
      m_Directory(std::move(other.m_Directory)), m_SelectedKey(other.m_SelectedKey),
      m_NoDefinition(other.m_NoDefinition) {
    const bool none = other.m_Selected == &other.m_NoDefinition;
    _under_RepointSelection();
    if (none) m_Selected = &m_NoDefinition;
    // The definitions now belong to this object, so the source must not keep a pointer to one of
    // them.
    other.m_Selected = &other.m_NoDefinition;
}

ZScriptFile& ZScriptFile::operator=(ZScriptFile&& other) noexcept {
    if (this == &other) return *this;
    const bool none = other.m_Selected == &other.m_NoDefinition;
    Argument = std::move(other.Argument);
    SubCallArg = std::move(other.SubCallArg);
    SubCallRet = std::move(other.SubCallRet);
    m_ExecLine = other.m_ExecLine;
    m_End = other.m_End;
    m_Break = other.m_Break;
    m_StepLines = other.m_StepLines;
    m_PassedIndex = other.m_PassedIndex;
    m_FileName = std::move(other.m_FileName);
    m_Definitions = std::move(other.m_Definitions);
    m_Lines = std::move(other.m_Lines);
    m_Labels = std::move(other.m_Labels);
    m_Directory = std::move(other.m_Directory);
    m_SelectedKey = other.m_SelectedKey;
    m_NoDefinition = other.m_NoDefinition;
    _under_RepointSelection();
    if (none) m_Selected = &m_NoDefinition;
    other.m_Selected = &other.m_NoDefinition;
    return *this;
}

// The selection points into this object's own map (never into another's).
void ZScriptFile::_under_RepointSelection() {
    auto it = m_Definitions.find(m_SelectedKey);
    // An unknown key falls back to the object's own empty definition, so m_Selected is never null.
    m_Selected = it == m_Definitions.end() ? &m_NoDefinition : &it->second;
}

void ZScriptFile::Clear() {
    m_FileName.clear();
    m_Directory.clear();
    m_ExecLine = 0;
    m_Definitions.clear();
    // Gives up only this object's share; copies that still run the same lines keep them.
    m_Lines.reset();
    m_Labels.clear();
    m_End = false;
    m_Break = false;
    m_StepLines = 0;
    // -1 means the script has no read marks, and FetchNextLine then leaves them alone.
    m_PassedIndex = -1;
    m_NoDefinition = ZDefinition();
    m_Selected = &m_NoDefinition;
    m_SelectedKey = 0;
    Argument.clear();
    SubCallArg.clear();
    SubCallRet.clear();
}

// Resets only the state of a run. The name, lines, labels, definitions and read-mark index stay,
// so the script can start again without a load.
void ZScriptFile::Rewind() {
    m_ExecLine = 0;
    m_End = false;
    m_Break = false;
    m_StepLines = 0;
    m_Selected = &m_NoDefinition;
    m_SelectedKey = 0;
    Argument.clear();
    SubCallArg.clear();
    SubCallRet.clear();
}

// With itself as the source this is a plain restart at startLine. Otherwise the lines are shared,
// not compiled again, and the read-mark index comes along, so both scripts mark the same lines.
void ZScriptFile::CopyFrom(const ZScriptFile& other, int startLine) {
    Rewind();
    m_FileName = other.m_FileName;
    if (&other != this) {
        m_Lines = other.m_Lines;
        m_Definitions = other.m_Definitions;
        m_Labels = other.m_Labels;
        m_Directory = other.m_Directory;
        m_PassedIndex = other.m_PassedIndex;
        m_Selected = &m_NoDefinition;
    }
    if (startLine >= 0) {
        m_ExecLine = startLine;
        m_End = LineCount() == 0 || startLine >= LineCount();
    }
}

// ---------------------------------------------------------------------------

bool ZScriptFile::LoadFromMemory(const std::string& name, std::string_view bytes, int startLine) {
    BufferSource source(bytes);
    return _under_Load(name, source, startLine);
}

bool ZScriptFile::LoadFromLines(const std::string& name, const std::vector<std::string>& lines,
                                int startLine) {
    VectorSource source(lines);
    return _under_Load(name, source, startLine);
}

bool ZScriptFile::Load(const std::string& name, int startLine) {
    ZProxyFileReader reader;
    if (name.empty() || reader.Open(name) != 0) {
        // A file that cannot be opened still leaves its name and directory behind, with no lines.
        // A name beginning with ':' has no directory.
        Clear();
        m_FileName = name;
        m_Directory = !name.empty() && name[0] == ':' ? std::string() : PathDirectory(name);
        return false;
    }
    ReaderSource source(reader);
    const bool ok = _under_Load(name, source, startLine);
    reader.Close();
    return ok;
}

void ZScriptFile::_under_AppendLine(const std::string& text, int lineNo) {
    // Picks the compiler anew for each line and falls back to the plain one.
    ZScriptLine line;
    (g_LineCompiler ? g_LineCompiler : CompileLinePlain)(text, lineNo, line);
    // Clear dropped the lines a copy may share: this vector is the load's own.
    if (!m_Lines) m_Lines = std::make_shared<std::vector<ZScriptLine>>();
    m_Lines->push_back(std::move(line));
}

bool ZScriptFile::_under_Load(const std::string& name, ZLineSource& source, int startLine) {
    Clear();
    m_FileName = name;
    m_Directory = !name.empty() && name[0] == ':' ? std::string() : PathDirectory(name);

    std::string line;
    std::string block;
    int blockLine = 0;
    bool blockCut = false;
    bool loneLfReported = false;
    int lineNo = 0;
    auto flushBlock = [&]() {
        // Without pending text no line is added, so callers may flush at any point.
        if (block.empty()) return;
        _under_AppendLine(block, blockLine);
        block.clear();
        blockCut = false;
    };
    for (;;) {
        const int rc = source.Next(line);
        if (rc == 1) break;
        // Counts every line of the source from 1, including skipped ones, so the numbers match
        // what an editor shows.
        ++lineNo;
        if (rc != 0) {
            // The file is still loaded: what came before the long line is
            // kept and used, as the line says.
            LogError("%s", (name + JP(" の ") + std::to_string(lineNo) +
                            JP(" 行目が長すぎるため、ここで読み込みを終えました.")).c_str());
            // Leaves the loop, not the function: the pending block is still flushed and the script
            // still registered below.
            break;
        }
        // A note for the author only (a lone LF is kept inside the line and
        // loads as usual), so it must not open the debug window for players.
        if (!loneLfReported && line.find('\n') != std::string::npos) {
            loneLfReported = true;
            LogWarning("%s", (name + JP(" の ") + std::to_string(lineNo) +
                            JP(" 行目に LF だけの行末があります (行末は CR LF です).")).c_str());
        }
        const char first = line.empty() ? '\0' : line[0];
        // Blank lines and ';' lines do not close the open block, so the text before and after them
        // joins into one message.
        if (first == '\0' || first == '\r' || first == '\n' || first == ';') continue;
        if (first == ':' || first == '@') {
            // Must come before LineCount() is read for the label, or the label would point at the
            // pending message instead of its own line.
            flushBlock();
            if (first == ':') {
                // The four bytes include the ':', so ":ABC" fits. A longer one is neither a label
                // nor a line of the script.
                if (line.size() > 4) {
                    LogError(JP("長すぎるラベル(%s)が定義されている.").c_str(), line.c_str());
                    continue;
                }
                m_Labels.emplace(FourByteKey(line), LineCount());  // the first of a name keeps it
            }
            _under_AppendLine(line, lineNo);
            continue;
        }
        // A definition does not close the open block either. A lone '#' or '$' is taken as message
        // text.
        if ((first == '#' || first == '$') && line.size() >= 2) {
            _under_AddDefinition(line);
            continue;
        }
        AppendCut(block, line, blockCut, name, lineNo);
        blockLine = lineNo;
        const char last = line.back();
        // Looking at a single byte is enough: the second byte of a CP932 double-byte letter is
        // 0x40 or higher, and these three marks are all below that. The mark is tested on the line
        // read, so it closes the block even when AppendCut dropped it.
        if (last == '#' || last == '&' || last == '?') flushBlock();
    }
    // Keeps a final message that has no closing mark. It must run before Register, which needs the
    // final line count.
    flushBlock();

    if (PathExtension(name) == "zsn" && g_ReadMarks)
        m_PassedIndex = g_ReadMarks->Register(name, LineCount());
    if (startLine >= 0) {
        m_ExecLine = startLine;
        m_End = LineCount() == 0 || startLine >= LineCount();
    }
    return true;
}

// ---------------------------------------------------------------------------

bool ZScriptFile::FetchNextLine(int& outCommand, int& outLineIndex, bool* outAlreadyRead) {
    // Cleared before every fetch, even one that fails, so a command never sees the arguments of
    // the line before.
    Argument.clear();
    ++m_StepLines;
    // The counter goes up before this test, so at most kStepLineLimit - 1 lines are handed out in
    // a row. A break or the limit costs one false result and the next call goes on at the same
    // line; after m_End every call gives false until the script is rewound or loaded.
    if (m_End || m_Break || m_StepLines >= script_line::kStepLineLimit) {
        m_Break = false;
        m_StepLines = 0;
        return false;
    }
    // The unsigned comparison also catches negative positions: the -1 that JumpToLabel stores for
    // a missing label becomes 4294967295 and ends the script.
    if (static_cast<uint32_t>(m_ExecLine) >= static_cast<uint32_t>(LineCount())) {
        m_End = true;
        return false;
    }
    outLineIndex = m_ExecLine;
    outCommand = (*m_Lines)[static_cast<std::size_t>(m_ExecLine)].m_Command;
    // The marks are touched only when the caller asks for the answer; with null the line is
    // neither tested nor marked.
    if (outAlreadyRead) {
        *outAlreadyRead = false;
        if (m_PassedIndex >= 0 && g_ReadMarks) {
            *outAlreadyRead = g_ReadMarks->IsPassed(m_PassedIndex, m_ExecLine);
            // Set after the test, or every line would look as if it had been read before.
            g_ReadMarks->SetPassed(m_PassedIndex, m_ExecLine);
        }
    }
    // Moved on before the line is executed, so a jump made by its command simply overwrites the
    // position.
    ++m_ExecLine;
    return true;
}

int ZScriptFile::LineCommand(int i) const {
    const ZScriptLine* l = Line(i);
    return l ? l->m_Command : script_line::kOutOfRange;
}

int ZScriptFile::LineSourceNumber(int i) const {
    const ZScriptLine* l = Line(i);
    return l ? l->m_LineNo : script_line::kOutOfRange;
}

std::string ZScriptFile::LineText(int i) const {
    const ZScriptLine* l = Line(i);
    return l ? std::string(l->Source()) : std::string();
}

// The pointer leads into the shared vector and holds only while some script still keeps those
// lines.
const ZScriptLine* ZScriptFile::Line(int i) const {
    if (i < 0 || i >= LineCount()) return nullptr;
    return &(*m_Lines)[static_cast<std::size_t>(i)];
}

void ZScriptFile::EvaluateLineArguments(int i, ZVariableAccess& store) {
    Argument.clear();
    const ZScriptLine* line = Line(i);
    if (!line) return;
    // An installed evaluator replaces the loop below completely and must fill Argument itself.
    if (g_ArgumentEvaluator) {
        g_ArgumentEvaluator(*line, store, Argument);
        return;
    }
    for (const ZScriptArg& arg : line->Args()) {
        // A folded argument is already a value, and a lone variable reference is handed on as the
        // reference itself, without EvaluateRpn. Anything longer is calculated. An empty folded
        // argument becomes the number 0.
        if (arg.m_Folded || (arg.m_Rpn.size() == 1 && arg.m_Rpn.front().IsReference()))
            Argument.push_back(arg.m_Rpn.empty() ? ZValue::Number(0) : arg.m_Rpn.front());
        else
            Argument.push_back(EvaluateRpn(arg.m_Rpn, store, line));
    }
}

namespace {
// The one function of the "SCF" block for both directions.
bool FrameBlock(ZSerialize& s, bool save, int index, std::string& fileName, int32_t& execLine,
                std::vector<ZValue>& argument, std::vector<ZValue>& subCallArg,
                std::vector<ZValue>& subCallRet) {
    // Saving and loading run the same Set calls, so their order is the block's layout; when
    // loading, the same references receive the values.
    s.SetMode(save);
    if (!s.Start("SCF", index)) return false;
    s.Set(fileName, "m_FileName");
    s.Set(execLine, "m_ExecLine");
    s.Set(&argument, "Argument");
    s.Set(&subCallArg, "SubCallArg");
    s.Set(&subCallRet, "SubCallRet");
    s.End();
    return true;
}
}  // namespace

// Keeps the script name, the position and the three value lists. The selected definition and the
// break state are not part of the frame.
void ZScriptFile::SaveFrame(ZSerialize& serializer, int index) {
    FrameBlock(serializer, true, index, m_FileName, m_ExecLine, Argument, SubCallArg, SubCallRet);
}

bool ZScriptFile::LoadFrame(ZSerialize& serializer, int index) {
    // Read into locals because Load calls Clear, which empties the three lists; they are moved in
    // afterwards. If the block cannot be opened, this script stays untouched.
    std::string fileName;
    int32_t execLine = 0;
    std::vector<ZValue> argument, subCallArg, subCallRet;
    if (!FrameBlock(serializer, false, index, fileName, execLine, argument, subCallArg, subCallRet))
        return false;
    // The file is always read anew from its name; its lines are never saved.
    const bool loaded = Load(fileName, execLine);
    // The lists are restored even when the script file could not be loaded; only the return value
    // tells the caller.
    Argument = std::move(argument);
    SubCallArg = std::move(subCallArg);
    SubCallRet = std::move(subCallRet);
    return loaded;
}

int ZScriptFile::FindLabel(std::string_view name) const {
    // An empty name means the start of the script. Other names need their leading ':', because the
    // keys were made from the whole label line.
    if (name.empty()) return 0;
    auto it = m_Labels.find(FourByteKey(name));
    return it == m_Labels.end() ? -1 : it->second;
}

int ZScriptFile::JumpToLabel(std::string_view name) {
    m_ExecLine = FindLabel(name);
    return m_ExecLine;
}

int ZScriptFile::FindNumberedLabel(int n) const {
    // 1000 plain numbers and 26 letters with 100 numbers each give 1000 + 2600 = 3600 labels, all
    // within the four bytes of a key.
    if (n < 0 || n >= 3600) return -1;
    std::string label = ":";
    if (n < 1000) {
        label += std::to_string(n);
    } else {
        // The letter stands for the hundreds above 1000: 1234 gives 'A' + 2 and the rest 34, so
        // ":C34"; 3599 gives ":Z99". Numbers below 1000 are written without leading zeros, so 7 is
        // ":7".
        label += static_cast<char>('A' + (n - 1000) / 100);
        const int rest = n % 100;
        label += static_cast<char>('0' + rest / 10);
        label += static_cast<char>('0' + rest % 10);
    }
    auto it = m_Labels.find(FourByteKey(label));
    return it == m_Labels.end() ? -1 : it->second;
}
