/*
 * Turns members into tagged blocks of 32-bit words and back, and whole sets of blocks into a byte
 * image and back. The mode flag picks the direction inside Start and the Set overloads: saving
 * appends to the newest block, loading pops words from the front of the block found by tag and id.
 * Members must therefore be read in the order they were written, and reading uses the block up.
 * One block at most is open at a time, between Start and End, and m_Current holds its index. Trace
 * lines of all instances go to one shared file.
 */
#include "core/Serialize.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "core/BoolArray.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "script/Expression.h"

namespace {

// Shared by all serializers, together with the flag below, so their trace lines mix in one file in
// the order they are written.
std::string g_TraceFileName = "SaveData.txt";
// The first trace write of a run empties the file; later ones append.
bool g_TraceStarted = false;

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow
// a signed int. Reading byte by byte also works at unaligned positions: 01 02 00 00 gives 513.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(std::vector<uint8_t>& out, uint32_t w) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w >> 16));
    out.push_back(static_cast<uint8_t>(w >> 24));
}

// The reverse of TagWord, for the trace. The result is always four characters long, so a shorter
// name ends in zero characters.
std::string WordText(uint32_t w) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    return s;
}

// Gives a line such as "<< 2 >>  5, 9, ". For blocks not yet read, each size includes the tag and
// id words.
std::string SizesLine(const std::deque<std::deque<uint32_t>>& blocks) {
    std::string s = "<< " + std::to_string(blocks.size()) + " >>  ";
    for (const auto& b : blocks) s += std::to_string(b.size()) + ", ";
    return s + "\n";
}

}  // namespace

ZSerialize::ZSerialize() = default;

void ZSerialize::SetTraceFileName(const std::string& name) {
    g_TraceFileName = name;
    // Makes the next trace write open the newly named file with "w+", which empties it.
    g_TraceStarted = false;
}

uint32_t ZSerialize::TagWord(const char* tag) {
    uint32_t w = 0;
    // "AB" becomes 0x4241. The cast to uint8_t keeps bytes above 0x7F from spreading sign bits
    // into the upper bytes. Text after the fourth byte is ignored, so "SAVE1" and "SAVE2" give the
    // same word and need different ids. A null tag gives 0.
    for (int i = 0; i < 4 && tag && tag[i]; ++i) w |= static_cast<uint32_t>(static_cast<uint8_t>(tag[i])) << (8 * i);
    return w;
}

std::string ZSerialize::FixedToText(int64_t value) { return ::FixedToText(value); }

void ZSerialize::Trace(const std::string& line) {
    if (!m_Trace) return;
    ZResourceFile f;
    if (f.Open(g_TraceFileName, g_TraceStarted ? "a" : "w+") != 0) return;
    // Set only after a successful open, so if the first attempt fails, the next one still starts
    // with an empty file.
    g_TraceStarted = true;
    f.WriteString(line);
    f.Close();
}

// Also falls back to load mode, so a writer has to call SetMode(true) after Clear and before
// Start. The log flag is kept.
void ZSerialize::Clear() {
    m_Blocks.clear();
    m_Current = -1;
    m_SaveMode = false;
    if (m_Trace) {
        std::time_t t = std::time(nullptr);
        char when[16] = "00:00:00";
        // localtime may return null; the zeros set above then stay in the line.
        if (const std::tm* tm = std::localtime(&t)) std::strftime(when, sizeof when, "%H:%M:%S", tm);
        Trace(std::string("\n[") + when + "] : <<< Clear >>>\n");
    }
}

// Set, End, Put and TakeWord all reach the block through here, so a call without a successful
// Start ends in an error line or does nothing instead of indexing outside m_Blocks.
ZSerialize::Block_t* ZSerialize::Open() {
    if (m_Current < 0 || static_cast<std::size_t>(m_Current) >= m_Blocks.size()) return nullptr;
    return &m_Blocks[static_cast<std::size_t>(m_Current)];
}

bool ZSerialize::Start(const char* tag, int32_t id) {
    // A nested Start is refused and the block already open stays current, so later Set calls still
    // go to that one.
    if (m_Current != -1) {
        CErrorLog::Write("Err. ZSerialize::Start(...)");
        return false;
    }
    uint32_t tw = TagWord(tag);
    bool ok = true;
    if (m_SaveMode) {
        // Tag and id become the first two words, so a block being saved never holds fewer than
        // two. End and BuildImage count on this.
        m_Blocks.push_back(Block_t{tw, static_cast<uint32_t>(id)});
        m_Current = static_cast<int>(m_Blocks.size() - 1);
    } else {
        ok = false;
        // Blocks are found by tag and id, not by position, so objects may load in another order
        // than they saved. The size test keeps used-up blocks from being indexed.
        for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
            Block_t& b = m_Blocks[i];
            if (b.size() >= 2 && b[0] == tw && b[1] == static_cast<uint32_t>(id)) {
                // With both header words gone, Remaining counts member words only, which the Set
                // overloads and End rely on.
                b.pop_front();
                b.pop_front();
                m_Current = static_cast<int>(i);
                ok = true;
                break;
            }
        }
        if (!ok)
            CErrorLog::Write(JP("Err. ZSerialize::Start(...) データ群(%s:%d)がありません.").c_str(),
                             tag ? tag : "", id);
    }
    Trace(JP("→→ ") + (tag ? tag : "") + "[" + std::to_string(id) + "]\n");
    return ok;
}

void ZSerialize::End() {
    Block_t* b = Open();
    if (!b) return;
    // Two words are just the tag and id, meaning no member was saved. This warning and the next do
    // not stop the close, since a block left open would make every later Start fail.
    if (m_SaveMode && b->size() <= 2)
        CErrorLog::WriteText(JP("Warning. シリアライズでセーブデータがないのにセーブしようとしている."));
    // Words left over mean that fewer members were read than the block held. They stay in the
    // block unread.
    if (!m_SaveMode && !b->empty())
        CErrorLog::WriteText(JP("Warning. シリアライズでセーブしたデータと同数のロードが行われていない."));
    m_Current = -1;
}

std::size_t ZSerialize::Remaining() {
    Block_t* b = Open();
    return b ? b->size() : 0;
}

// On failure w is left as it was, so callers set it to 0 first where they need a defined value.
bool ZSerialize::TakeWord(uint32_t& w) {
    Block_t* b = Open();
    if (!b || b->empty()) return false;
    w = b->front();
    b->pop_front();
    return true;
}

void ZSerialize::Put(uint32_t w) {
    if (Block_t* b = Open()) b->push_back(w);
}

void ZSerialize::PutString(const std::string& s) {
    // The extra word guarantees room for a terminating zero. "abc" takes one word, 0x00636261;
    // "abcd" takes two, the second being 0; an empty string takes one zero word. The count word
    // comes on top of these.
    std::size_t n = s.size() / 4 + 1;
    Put(static_cast<uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t w = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::size_t at = i * 4 + k;
            if (at < s.size()) w |= static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << (8 * k);
        }
        Put(w);
    }
}

bool ZSerialize::TakeString(std::string& s) {
    s.clear();
    uint32_t n = 0;
    if (!TakeWord(n)) return false;
    // Checked before the loop, so a damaged count cannot drive billions of passes over an empty
    // block.
    if (n > Remaining()) return false;
    bool ended = false;
    // All n words are taken even after the zero byte has ended the text, so the next member starts
    // at its own first word. A string saved with a zero byte inside comes back cut off at that
    // byte.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t w = 0;
        TakeWord(w);
        for (int k = 0; k < 4 && !ended; ++k) {
            char c = static_cast<char>((w >> (8 * k)) & 0xFF);
            if (c == '\0')
                ended = true;
            else
                s.push_back(c);
        }
    }
    return true;
}

void ZSerialize::ReportNoBlock(const char* errorText) { CErrorLog::Write("%s", errorText); }

// In load mode with the block used up: reports the warning; true when the
// member is to be left at its empty value.
bool ZSerialize::EmptyOnLoad(const char* warningFormat, const char* name) {
    // Only a completely used-up block counts as empty. A block that lacks its last members thus
    // still loads, with one warning for each missing member.
    if (m_SaveMode || Remaining() > 0) return false;
    CErrorLog::Write(warningFormat, name ? name : "");
    return true;
}

// The other overloads follow this shape: without an open block they report and return before
// touching the member, then they put or take words, then they trace. The name must not be null,
// because the trace line is built from it even while tracing is off.
void ZSerialize::Set(uint32_t& value, const char* name) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::Set(DWORD &)");
    if (m_SaveMode)
        Put(value);
    else if (EmptyOnLoad(JP("Warning. シリアライズで無視された変数(DWORD:%s)").c_str(), name))
        value = 0;
    else
        TakeWord(value);
    Trace(std::string(" DWD:") + name + " " + std::to_string(value) + "\n");
}

// Stored exactly like a plain word; only the trace differs, showing the four bytes as text. The
// warning format has no placeholder, so the empty name passed along is ignored.
void ZSerialize::SetVarName(uint32_t& value) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::SetVarName(DWORD &)");
    if (m_SaveMode)
        Put(value);
    else if (EmptyOnLoad(JP("Warning. シリアライズで無視された変数(VAR)").c_str(), ""))
        value = 0;
    else
        TakeWord(value);
    Trace(JP("変数:") + WordText(value) + "\n");
}

void ZSerialize::Set(int32_t& value, const char* name) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::Set(int &)");
    if (m_SaveMode) {
        Put(static_cast<uint32_t>(value));
    } else if (EmptyOnLoad(JP("Warning. シリアライズで無視された変数(int:%s)").c_str(), name)) {
        value = 0;
    } else {
        uint32_t w = 0;
        TakeWord(w);
        // The bit pattern makes the round trip unchanged: -1 is stored as 0xFFFFFFFF and read back
        // as -1.
        value = static_cast<int32_t>(w);
    }
    Trace(std::string(" Int:") + name + " " + std::to_string(value) + "\n");
}

void ZSerialize::Set(std::string& value, const char* name) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::Set(string &)");
    if (m_SaveMode)
        PutString(value);
    else if (EmptyOnLoad(JP("Warning. シリアライズで無視された変数(string:%s)").c_str(), name))
        value.clear();
    else
        TakeString(value);
    Trace(std::string(" Str:") + name + " " + value + "\n");
}

void ZSerialize::Set(bool& value, const char* name) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::Set(bool &)");
    if (m_SaveMode) {
        Put(value ? 1 : 0);
    } else if (EmptyOnLoad(JP("Warning. シリアライズで無視された変数(bool:%s)").c_str(), name)) {
        value = false;
    } else {
        uint32_t w = 0;
        TakeWord(w);
        // Saving writes 1 or 0, but any nonzero word is read as true.
        value = w != 0;
    }
    Trace(std::string(" Bol:") + name + " " + (value ? "true" : "false") + "\n");
}

void ZSerialize::Set(RECT& value, const char* name) {
    if (!Open()) return ReportNoBlock("Err. ZSerialize::Set(RECT &)");
    // This order is part of the file format, and both directions walk the same array, so changing
    // it would swap edges in existing files.
    int32_t* edges[4] = {&value.left, &value.top, &value.right, &value.bottom};
    if (m_SaveMode) {
        for (int32_t* e : edges) Put(static_cast<uint32_t>(*e));
    } else if (!EmptyOnLoad(JP("Warning. シリアライズ中無視された変数(RECT:%s)").c_str(), name)) {
        for (int32_t* e : edges) {
            uint32_t w = 0;
            // An edge whose word is missing keeps its present value, and on a used-up block the
            // whole rectangle does.
            if (TakeWord(w)) *e = static_cast<int32_t>(w);
        }
    }
    Trace(std::string(" Rct:") + name + " (" + std::to_string(value.left) + "," + std::to_string(value.top) +
          ")-(" + std::to_string(value.right) + "," + std::to_string(value.bottom) + ")\n");
}

void ZSerialize::Set(std::vector<int32_t>* value, const char* name) {
    if (!Open() || !value) return ReportNoBlock("Err. ZSerialize::Set(vector<int> *)");
    if (m_SaveMode) {
        Put(static_cast<uint32_t>(value->size()));
        for (int32_t v : *value) Put(static_cast<uint32_t>(v));
    } else {
        // Cleared first, so a used-up block or an impossible count leaves the vector empty and not
        // holding old values.
        value->clear();
        if (!EmptyOnLoad(JP("Warning. シリアライズで無視された変数(vector<int>:%s)").c_str(), name)) {
            uint32_t n = 0;
            TakeWord(n);
            // Tested before resize, so a damaged count cannot ask for a huge allocation. With a
            // count of 5 and 3 words left, the vector stays empty and the 3 words remain in the
            // block.
            if (n <= Remaining()) {
                value->resize(n);
                for (auto& v : *value) {
                    uint32_t w = 0;
                    TakeWord(w);
                    v = static_cast<int32_t>(w);
                }
            }
        }
    }
    std::string line = std::string("vInt:") + name + "[" + std::to_string(value->size()) + "] ";
    for (int32_t v : *value) line += std::to_string(v) + ", ";
    Trace(line + "\n");
}

void ZSerialize::Set(std::vector<int64_t>* value, const char* name) {
    if (!Open() || !value) return ReportNoBlock("Err. ZSerialize::Set(vector<__int64> *)");
    if (m_SaveMode) {
        Put(static_cast<uint32_t>(value->size()));
        for (int64_t v : *value) {
            // Low half first, then high half. -2 is stored as 0xFFFFFFFE, 0xFFFFFFFF, and the
            // loader below must join them in that order.
            Put(static_cast<uint32_t>(static_cast<uint64_t>(v)));
            Put(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
        }
    } else {
        value->clear();
        if (!EmptyOnLoad(JP("Warning. シリアライズで無視された変数(vector<__int64>:%s)").c_str(), name)) {
            uint32_t n = 0;
            TakeWord(n);
            // Two words per element, multiplied in 64 bits. In 32 bits a count of 0x80000000 would
            // double to 0 and pass the test.
            if (static_cast<uint64_t>(n) * 2 <= Remaining()) {
                value->resize(n);
                for (auto& v : *value) {
                    uint32_t lo = 0, hi = 0;
                    TakeWord(lo);
                    TakeWord(hi);
                    v = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
                }
            }
        }
    }
    std::string line = std::string("vI64:") + name + "[" + std::to_string(value->size()) + "] ";
    for (int64_t v : *value) line += FixedToText(v) + ", ";
    Trace(line + "\n");
}

void ZSerialize::Set(std::vector<std::string>* value, const char* name) {
    static const char* kError = "Err. ZSerialize::Set(vector<string> *)";
    if (!Open() || !value) return ReportNoBlock(kError);
    if (m_SaveMode) {
        Put(static_cast<uint32_t>(value->size()));
        for (const auto& s : *value) PutString(s);
    } else if (!EmptyOnLoad(JP("Warning. シリアライズで無視された変数(vector<string>:%s)").c_str(), name)) {
        uint32_t n = 0;
        TakeWord(n);
        // Cleared only once a count has been read; on a used-up block the vector keeps what it
        // held.
        value->clear();
        // Every string takes at least one word.
        if (n > Remaining()) {
            CErrorLog::Write("%s", kError);
        } else {
            value->resize(n);
            for (auto& s : *value)
                if (!TakeString(s)) {
                    CErrorLog::Write("%s", kError);
                    break;
                }
        }
    }
    std::string line = std::string("vStr:") + name + "[" + std::to_string(value->size()) + "] ";
    for (const auto& s : *value) line += s + ", ";
    Trace(line + "\n");
}

void ZSerialize::Set(std::vector<ZValue>* value, const char* name) {
    static const char* kError = "Err. ZSerialize::Set(vector<ZValue> *)";
    if (!Open() || !value) return ReportNoBlock(kError);
    if (m_SaveMode) {
        Put(static_cast<uint32_t>(value->size()));
        // All texts come first and all numbers after them, not in pairs. Two values are laid out
        // as count, text 0, text 1, low 0, high 0, low 1, high 1, which is why the loader also
        // needs two passes.
        for (const auto& v : *value) PutString(v.m_Text);
        for (const auto& v : *value) {
            Put(static_cast<uint32_t>(static_cast<uint64_t>(v.m_Number)));
            Put(static_cast<uint32_t>(static_cast<uint64_t>(v.m_Number) >> 32));
        }
    } else if (!EmptyOnLoad("Warning. ZSerialize::Set(vector<ZValue> *:%s)", name)) {
        uint32_t n = 0;
        TakeWord(n);
        value->clear();
        // Each element takes at least one word of text and two of number.
        if (static_cast<uint64_t>(n) * 3 > Remaining()) {
            CErrorLog::Write("%s", kError);
        } else {
            value->resize(n);
            bool ok = true;
            // ok is assigned inside the condition on purpose: one bad text makes the loop below
            // stop at once, since the words that follow could no longer be matched to numbers.
            for (auto& v : *value)
                if (!(ok = TakeString(v.m_Text))) break;
            for (auto& v : *value) {
                // Both halves must be present, otherwise a number would be put together from half
                // a value.
                if (!ok || Remaining() < 2) {
                    ok = false;
                    break;
                }
                uint32_t lo = 0, hi = 0;
                TakeWord(lo);
                TakeWord(hi);
                v.m_Number = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
            }
            if (!ok) CErrorLog::Write("%s", kError);
        }
    }
    std::string line = std::string("vVal:") + name + "[" + std::to_string(value->size()) + "] ";
    for (const auto& v : *value) line += v.m_Text + ":" + FixedToText(v.m_Number) + ", ";
    Trace(line + "\n");
}

void ZSerialize::Set(ZBoolArray* value, const char* name) {
    static const char* kError = "Err. ZSerialize::Set(ZBoolArray *";
    if (!Open() || !value) return ReportNoBlock(kError);
    if (m_SaveMode) {
        // The size is stored in bits and no word count is written. The loader derives it, so
        // Words() has to supply exactly the size divided by 32, rounded up.
        Put(static_cast<uint32_t>(value->Size()));
        for (uint32_t w : value->Words()) Put(w);
    } else if (!EmptyOnLoad(JP("Warning. シリアライズで無視された変数(ZBoolArray:%s)").c_str(), name)) {
        uint32_t bits = 0;
        TakeWord(bits);
        // Rounds up to whole words: 32 bits need 1, 33 bits need 2, and 0 bits need none. The sum
        // is done in 64 bits so that adding 31 cannot wrap.
        uint64_t words = (static_cast<uint64_t>(bits) + 31) / 32;
        // The size is passed to Assign as an int, so it must not exceed the largest int. The words
        // it implies must also be left in the block before the buffer is allocated.
        if (bits > 0x7FFFFFFFu || words > Remaining()) {
            CErrorLog::Write("%s", kError);
            value->Clear();
        } else {
            std::vector<uint32_t> raw(static_cast<std::size_t>(words));
            for (auto& w : raw) TakeWord(w);
            value->Assign(static_cast<int>(bits), raw);
        }
    }
    std::string line = std::string("vBol:") + name + "[" + std::to_string(value->Size()) + "] ";
    for (int i = 0; i < value->Size(); ++i) line += value->Get(static_cast<uint32_t>(i)) ? "o" : ".";
    Trace(line + "\n");
}

// Both checks run over the blocks before a byte is written, so out is empty whenever this returns
// false.
bool ZSerialize::BuildImage(std::vector<uint8_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        // Loading removes the tag and id, so a block that has been read to its end is caught here.
        // An image has to be built from freshly saved or freshly parsed blocks.
        if (m_Blocks[i].size() < 2) {
            CErrorLog::Write("Err2. ZSerialize::Save(...)");
            return false;
        }
        // Tag and id are the only key a loader has, so two blocks sharing both could not be told
        // apart. Each pair is compared once, which makes the work grow with the square of the
        // block count.
        for (std::size_t j = i + 1; j < m_Blocks.size(); ++j)
            if (m_Blocks[j].size() >= 2 && m_Blocks[i][0] == m_Blocks[j][0] && m_Blocks[i][1] == m_Blocks[j][1]) {
                CErrorLog::Write("Err3. ZSerialize::Save(...)");
                return false;
            }
    }
    // Two blocks of 3 and 2 words give the words 2, 3, 2 and then the 5 block words: 8 words or 32
    // bytes in all.
    PutLe32(out, static_cast<uint32_t>(m_Blocks.size()));
    for (const auto& b : m_Blocks) PutLe32(out, static_cast<uint32_t>(b.size()));
    for (const auto& b : m_Blocks)
        for (uint32_t w : b) PutLe32(out, w);
    return true;
}

void ZSerialize::TraceSaved(const std::string& fileName) {
    // The flag is tested here as well as in Trace, so the size line is not built for nothing.
    if (m_Trace) Trace(JP("● ") + fileName + JP(" ●") + "\n" + SizesLine(m_Blocks));
}

void ZSerialize::TraceLoaded(const std::string& fileName) {
    if (m_Trace) Trace(JP("\n■ ") + fileName + JP(" ■") + "\n" + SizesLine(m_Blocks));
}

bool ZSerialize::Save(const std::string& fileName, bool append) {
    if (fileName.empty()) {
        CErrorLog::Write("Err. ZSerialize::Save(...)");
        return false;
    }
    std::vector<uint8_t> image;
    if (!BuildImage(image)) return false;
    std::string path = ZResourceFile::ResolvePath(fileName);
    bool ok = !path.empty();
    if (ok && append) {
        // Appending rewrites the whole file, so a failed write keeps the old one.
        std::vector<uint8_t> old;
        int r = vld::ReadWholeFile(path, old);
        // A missing file is fine and append then starts a new one. If something exists under that
        // name but cannot be read, the write is dropped, as it would replace the old contents with
        // the new image alone.
        if (r != 0 && vld::GetFileKind(path) != vld::FileKind::None) ok = false;
        // The new image begins at the old file's length, so a reader has to pass that position to
        // Load as the offset.
        image.insert(image.begin(), old.begin(), old.end());
    }
    // A failed write says so itself, naming the file and the reason.
    if (!ok) CErrorLog::Write("Err5. ZSerialize::Save(%s)", fileName.c_str());
    else ok = vld::WriteUserFile(path, image.data(), image.size());
    TraceSaved(fileName);
    return ok;
}

bool ZSerialize::LoadFromBytes(const uint8_t* data, std::size_t size, int64_t offset) {
    uint64_t pos = 0;
    if (offset < 0) {
        if (size < 4) return false;
        pos = Le32(data);
    } else {
        pos = static_cast<uint64_t>(offset);
    }
    // The position is compared with the size first, so the subtraction cannot wrap below zero. The
    // second test leaves room for the block count.
    if (pos > size || size - pos < 4) return false;
    uint64_t n = Le32(data + pos);
    uint64_t avail = (size - pos - 4) / 4;  // whole words after N
    if (n > avail) {
        CErrorLog::WriteText(JP("Err7. ZSerialize::Load(...) データ群の数が不正です."));
        return false;
    }
    const uint8_t* sizes = data + pos + 4;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < n; ++i) sum += Le32(sizes + 4 * i);
    // n is at most avail here, so the subtraction cannot wrap, and the 64-bit sum cannot overflow.
    // For the 32-byte image of blocks with 3 and 2 words, avail is 7 and the sum 5 just fits into
    // 7 - 2. Bytes behind the last block are ignored.
    if (sum > avail - n) {
        CErrorLog::WriteText(JP("Err7. ZSerialize::Load(...) データ群のサイズが不正です."));
        return false;
    }
    // Allocated only after the checks, so the number of blocks and words is bounded by the length
    // of the data.
    std::deque<Block_t> blocks(static_cast<std::size_t>(n));
    const uint8_t* words = sizes + 4 * n;
    for (uint64_t i = 0; i < n; ++i) {
        // Blocks shorter than two words are accepted here; Start passes over them when it
        // searches.
        uint32_t count = Le32(sizes + 4 * i);
        for (uint32_t k = 0; k < count; ++k, words += 4) blocks[static_cast<std::size_t>(i)].push_back(Le32(words));
    }
    m_Blocks = std::move(blocks);
    // An index into the replaced blocks would be meaningless, so any open block counts as closed.
    // The save or load mode is not changed.
    m_Current = -1;
    return true;
}

bool ZSerialize::Load(const std::string& fileName, int64_t offset) {
    if (fileName.empty()) {
        CErrorLog::Write("Err. ZSerialize::Load(...)");
        return false;
    }
    std::string path = ZResourceFile::ResolvePath(fileName);
    std::vector<uint8_t> data;
    // No error line is written here for a file that cannot be read; the caller learns of it from
    // the return value alone.
    if (path.empty() || vld::ReadWholeFile(path, data) != 0) return false;
    if (!LoadFromBytes(data.data(), data.size(), offset)) return false;
    TraceLoaded(fileName);
    return true;
}
