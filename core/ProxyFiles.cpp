/*
 * Keeps a table of small text files in memory, whose names begin with ':', and lets a reader go
 * through them line by line just as through files on disk. The table starts with the built-in
 * files; to write one, FindOrAddProxyFile gives an index and the append functions add lines to it.
 * The reader sends a name with a colon to the table and any other to its base class, and an
 * m_FileIndex of -1 directs later reads to the base class. SaveState writes the entries only when
 * the table has changed since it was built, and LoadState must read them in the same order.
 */
#include "core/ProxyFiles.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Serialize.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace {

// The closing animation of every built-in choice dialog: four blinks, then the end.
#define VLD_DIALOG_ANIMATION                                                      \
    ":2", "@ADR 2,0,0", "@CWT 100", "@AER", "@CWT 80", "@ADR 2,0,0", "@CWT 100", \
        "@AER", "@CWT 80", "@ADR 2,0,0", "@CWT 100", "@AER", "@CWT 80",          \
        "@ADR 2,0,0", "@CWT 100", "@AER", "@CWT 80", "@CED",

// The built-in files, written in UTF-8 and turned into CP932 once when the
// table is built. "*name" starts a file, "**" ends the list.
const char* const kBuiltInList[] = {
    "*:Null.zan",
    "*:Default.zsn",
    "@CIP 100",
    "@CED",
    "*:Default.zmn",
    "$MNS = \"ﾌｧｲﾙ(&F)\",     \".終了(&Q)\"",
    "$MNS = \"画面表示(&V)\", \".ｳｨﾝﾄﾞｳ(&W)\", \".ﾌﾙｽｸﾘｰﾝ(&F)\"",
    "$MNS = \"ｻｳﾝﾄﾞ(&S)\",    \".ﾎﾞﾘｭｰﾑ(&V)...\", \".CD再生ﾄﾞﾗｲﾌﾞ(&D)\", \".音楽の再生にCDを使う(&U)\"",
    "$MNS = \"ﾍﾙﾌﾟ(&H)\",     \".ﾍﾙﾌﾟ(&H)\", \".\", \".ﾊﾞｰｼﾞｮﾝ情報(&U)\", \".ｼｽﾃﾑのﾊﾞｰｼﾞｮﾝ(&S)\"",
    "#MNF = 0,15,  0,22,23,  0,41,42,43,  0,51,0,53,54,",
    "*:Normal.zmn",
    "$MNS = \"ﾌｧｲﾙ(&F)\",     \".ﾛｰﾄﾞ(&L)\", \".ｾｰﾌﾞ(&L)\", \".\", \".終了(&Q)\"",
    "$MNS = \"画面表示(&V)\", \".ｳｨﾝﾄﾞｳ(&W)\", \".ﾌﾙｽｸﾘｰﾝ(&F)\"",
    "$MNS = \"文字表示(&M)\", \".表示速度(&S)...\", \".ﾌｫﾝﾄ(&F)...\", \".\", \".既読ﾒｯｾｰｼﾞをｽｷｯﾌﾟ(&P)\", \".ﾒｯｾｰｼﾞの早送り(&N)\" , \".ﾒｯｾｰｼﾞの巻戻し(&R)\"",
    "$MNS = \"ｻｳﾝﾄﾞ(&S)\",    \".ﾎﾞﾘｭｰﾑ(&V)...\", \".CD再生ﾄﾞﾗｲﾌﾞ(&D)\"",
    "$MNS = \"ﾍﾙﾌﾟ(&H)\",     \".ﾍﾙﾌﾟ(&H)\", \".\", \".ﾎｰﾑﾍﾟｰｼﾞを表示(&U)\", \".ﾊﾞｰｼﾞｮﾝ情報(&U)\", \".\", \".ｼｽﾃﾑのﾊﾞｰｼﾞｮﾝ(&S)\"",
    "#MNF = 0,11,12,0,15,  0,22,23,  0,31,32,0,33,34,35,  0,41,42,  0,51,0,52,53,0,54,",
    "*:TWO.zdg",
    "#TFC=0,1,100,101",
    "#TXA=5,5,290,70",
    "$TDF=\"<FONT=0><SIZE=20><TRACK=-3><FEED=0><S><ALIGN=center>\"",
    "#TBP=0,0,0,0",
    "$CGF=\"<300*75:0000FF:150>\"",
    "#ALL=0,0",
    "#EFC=1,10,10,3,0,0,0,0",
    "#EFC=2,10,10,1,0,200,0,0",
    "#POS=0,0,0",
    "#BNP=100,-1,-1,1,2, 101,-1,-1,1,2",
    "#BTR=100,2, 101,2",
    "#BCP=1",
    VLD_DIALOG_ANIMATION
    "*:TwoSel.zdg",
    "#TFC=0,1,100,101,102",
    "#TXA=5,5,180,70",
    "$TDF=\"<FONT=0><SIZE=20><TRACK=-3><FEED=0><S><ALIGN=center>\"",
    "#TBP=0,0,0,0",
    "$CGF=\"<190*75:0000FF:150>\"",
    "#ALL=0,0",
    "#EFC=1,10,10,3,0,0,0,0",
    "#EFC=2,10,10,1,0,128,128,0",
    "#POS=0,0,0",
    "#BNP=100,-1,-1,1,2, 101,-1,-1,1,2, 102,-1,-1,1,2",
    "#BTR=100,2, 101,2, 102,2",
    VLD_DIALOG_ANIMATION
    "*:ThreeSel.zdg",
    "#TFC=0,1,100,101,102,103",
    "#TXA=5,5,180,90",
    "$TDF=\"<FONT=0><SIZE=20><TRACK=-3><FEED=0><S><ALIGN=center>\"",
    "#TBP=0,0,0,0",
    "$CGF=\"<190*96:0000FF:150>\"",
    "#ALL=0,0",
    "#EFC=1,10,10,3,0,0,0,0",
    "#EFC=2,10,10,1,0,128,128,0",
    "#POS=0,0,0",
    "#BNP=100,-1,-1,1,2, 101,-1,-1,1,2, 102,-1,-1,1,2, 103,-1,-1,1,2",
    "#BTR=100,2, 101,2, 102,2, 103,2",
    VLD_DIALOG_ANIMATION
    "*:FOUR.zdg",
    "#TFC=0,1,100,101,102,103",
    "#TXA=5,5,180,90",
    "$TDF=\"<FONT=0><SIZE=20><TRACK=-3><FEED=0><S><ALIGN=center>\"",
    "#TBP=0,0,0,0",
    "$CGF=\"<190*96:0000FF:150>\"",
    "#ALL=0,0",
    "#EFC=1,10,10,3,0,0,0,0",
    "#EFC=2,10,10,1,0,200,0,0",
    "#POS=0,0,0",
    "#BNP=100,-1,-1,1,2, 101,-1,-1,1,2, 102,-1,-1,1,2, 103,-1,-1,1,2",
    "#BTR=100,2, 101,2, 102,2, 103,2",
    "#BCP=1",
    VLD_DIALOG_ANIMATION
    "**",

};

#undef VLD_DIALOG_ANIMATION

}  // namespace

ZProxyFiles& ZProxyFiles::Instance() {
    static ZProxyFiles table;
    return table;
}

ZProxyFiles::ZProxyFiles() {
    // No file yet: AppendProxyLine ignores an index of -1, so text ahead of the first name would
    // be dropped.
    int current = -1;
    for (const char* item : kBuiltInList) {
        std::string text = vld::Utf8ToCp932(item);
        // Must be tested before the single '*', which would otherwise take the end mark for a file
        // name. A name line directly followed by another, as with ":Null.zan", leaves a file that
        // exists but has no lines.
        if (text == "**") break;
        if (!text.empty() && text[0] == '*')
            current = FindOrAddProxyFile(text.substr(1));
        else
            AppendProxyLine(current, text);
    }
    // Adding the built-in files has set the flag; clearing it lets an untouched table be saved as
    // a count of 0.
    m_Modified = false;
}

// Gives the index to append to, starting the file afresh. An empty name gives -1 and one without
// the colon -2, and appending to either does nothing.
int ZProxyFiles::FindOrAddProxyFile(const std::string& name) {
    if (name.empty()) return -1;
    if (name[0] != ':') return -2;
    m_Modified = true;
    std::string lowered = name;
    ZResourceFile::LowerCaseName(lowered);
    for (std::size_t i = 0; i < m_Proxy.size(); ++i)
        if (m_Proxy[i].FileName == lowered) {
            // An existing file keeps its index but loses its lines, so writing a file again
            // replaces it instead of extending it.
            m_Proxy[i].Lines.clear();
            return static_cast<int>(i);
        }
    m_Proxy.push_back(ZProxyFile{lowered, {}});
    return static_cast<int>(m_Proxy.size() - 1);
}

// Looks a file up without emptying it or marking the table as changed, unlike FindOrAddProxyFile.
// The name gets the same LowerCaseName treatment as the stored ones, or the comparison would miss.
int ZProxyFiles::Find(const std::string& name) const {
    std::string lowered = name;
    ZResourceFile::LowerCaseName(lowered);
    for (std::size_t i = 0; i < m_Proxy.size(); ++i)
        if (m_Proxy[i].FileName == lowered) return static_cast<int>(i);
    return -1;
}

// Does not set m_Modified itself; FindOrAddProxyFile did so when it gave out the index. Writers
// should therefore get their index there and not from Find.
void ZProxyFiles::AppendProxyLine(int index, const std::string& line) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_Proxy.size()) return;
    m_Proxy[static_cast<std::size_t>(index)].Lines.push_back(line);
}

void ZProxyFiles::AppendProxyLineF(int index, const char* format, ...) {
    // Room for 1024 bytes and the end mark; vsnprintf cuts longer text to that.
    char buf[1025];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    AppendProxyLine(index, buf);
}

void ZProxyFiles::SaveState(ZSerialize& s) {
    s.SetMode(true);
    s.Start("FPX");
    // A changed table is written whole, built-in files included, because loading replaces all
    // entries. A count of 0 makes LoadState leave the table as it stands.
    uint32_t count = m_Modified ? static_cast<uint32_t>(m_Proxy.size()) : 0;
    s.Set(count, "m_Proxy.size()");
    for (uint32_t c = 0; c < count; ++c) {
        s.Set(m_Proxy[c].FileName, "m_Proxy[c].FileName");
        s.Set(&m_Proxy[c].Lines, "m_Proxy[c].Lines");
    }
    s.End();
}

void ZProxyFiles::LoadState(ZSerialize& s) {
    s.SetMode(false);
    s.Start("FPX");
    uint32_t count = 0;
    s.Set(count, "m_Proxy.size()");
    // Every entry takes at least two words (its name and its line count).
    if (count != 0 && static_cast<uint64_t>(count) * 2 > s.RemainingWords()) {
        // With 12 words left, a count of 10 would need 20 and is refused; the table then stays as
        // it was. The product is taken in 64 bits because a count of 0x80000000 doubled would wrap
        // to 0 in 32 and pass.
        CErrorLog::Write("Err. ZProxyFiles::LoadState(...)");
        count = 0;
    }
    if (count != 0) {
        // Entries beyond the saved count disappear and the rest are overwritten, so an index
        // obtained before loading may now mean another file or none.
        m_Proxy.resize(count);
        for (uint32_t c = 0; c < count; ++c) {
            s.Set(m_Proxy[c].FileName, "m_Proxy[c].FileName");
            s.Set(&m_Proxy[c].Lines, "m_Proxy[c].Lines");
        }
        // The table now holds files the game wrote: a later save must keep them.
        m_Modified = true;
    }
    s.End();
}

ZProxyFileReader::ZProxyFileReader(ZProxyFiles* table) : m_Table(table) {}

// Chosen on each call: a reader made without a table uses the shared one, which is built at its
// first use.
ZProxyFiles& ZProxyFileReader::Table() const { return m_Table ? *m_Table : ZProxyFiles::Instance(); }

int ZProxyFileReader::Open(const std::string& name) {
    if (name.empty()) return -1;
    // Every opening starts again at the first line, so opening the same file twice rewinds it.
    m_LineCounter = 0;
    if (name[0] != ':') {
        m_FileIndex = -1;
        return ReadWithSearchList(name);
    }
    // One reader can serve several files in turn; this lets go of a disk file that an earlier Open
    // may have left open.
    ZResourceFile::Close();
    m_FileIndex = Table().Find(name);
    if (m_FileIndex < 0) return 7;
    return 0;
}

// Looked up again for each read instead of keeping a pointer, because adding files can move the
// entries in memory and loading can shrink the table.
const ZProxyFile* ZProxyFileReader::Entry() const {
    const auto& proxy = Table().m_Proxy;
    if (m_FileIndex < 0 || static_cast<std::size_t>(m_FileIndex) >= proxy.size()) return nullptr;
    return &proxy[static_cast<std::size_t>(m_FileIndex)];
}

// From the table this gives 0 for a line, 1 at the end, 2 when the line does not fit and 3 when
// the index has no entry. The counter moves only on success, so after a 2 the same line can be
// read with a larger buffer.
int ZProxyFileReader::ReadLine(char* buffer, int capacity) {
    if (m_FileIndex == -1) return ReadTextLine(buffer, capacity);
    const ZProxyFile* e = Entry();
    if (!e) return 3;
    if (static_cast<std::size_t>(m_LineCounter) >= e->Lines.size()) return 1;
    const std::string& line = e->Lines[static_cast<std::size_t>(m_LineCounter)];
    // The end mark needs a byte too: a line of 7 bytes fits a capacity of 8 but not of 7.
    if (capacity <= 0 || line.size() >= static_cast<std::size_t>(capacity)) return 2;
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    ++m_LineCounter;
    return 0;
}

int ZProxyFileReader::ReadLine(std::string& line) {
    if (m_FileIndex == -1) return ReadTextLine(line);
    // Cleared first, so at the end of the file or without an entry the caller gets an empty line
    // and not the previous one. There is no capacity here, hence no result 2.
    line.clear();
    const ZProxyFile* e = Entry();
    if (!e) return 3;
    if (static_cast<std::size_t>(m_LineCounter) >= e->Lines.size()) return 1;
    line = e->Lines[static_cast<std::size_t>(m_LineCounter++)];
    return 0;
}

// A table file has nothing to release, and its lines stay in the table for the next Open.
int ZProxyFileReader::Close() {
    if (m_FileIndex == -1) ZResourceFile::Close();
    return 0;
}
