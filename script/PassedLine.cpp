#include "script/PassedLine.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "core/Serialize.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"

ZPassedLine* g_PassedLine = nullptr;

namespace {
// The next word of the open block without taking it (0 when it is used up):
// counts are checked against the block before anything is sized by them.
uint32_t PeekWord(ZSerialize& s) {
    if (s.RemainingWords() == 0) return 0;
    return s.Block(static_cast<std::size_t>(s.CurrentBlock())).front();
}
}  // namespace

ZPassedLine::ZPassedLine(std::string fileName) : m_FileName(std::move(fileName)) {}

ZPassedLine::~ZPassedLine() {
    if (ScriptReadMarks() == this) SetScriptReadMarks(nullptr);
}

int ZPassedLine::Register(const std::string& name, int lineCount) {
    std::string key = name;
    ZResourceFile::LowerCaseName(key);
    const int lines = std::max(lineCount, 0);
    for (std::size_t i = 0; i < m_Names.size(); ++i) {
        if (m_Names[i] != key) continue;
        // The script was edited since its marks were kept: they no longer
        // belong to its lines.
        if (m_Marks[i].Size() != lines) {
            m_Marks[i].Clear();
            m_Marks[i].Resize(lines);
        }
        return static_cast<int>(i);
    }
    m_Names.push_back(std::move(key));
    m_Marks.emplace_back();
    m_Marks.back().Resize(lines);
    return static_cast<int>(m_Names.size() - 1);
}

bool ZPassedLine::ValidIndex(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_Marks.size();
}

bool ZPassedLine::IsPassed(int index, int line) {
    if (!ValidIndex(index)) {
        CErrorLog::Write("ZPassedLine::IsPassed %d", index);
        return false;
    }
    if (line < 0) return false;
    return m_Marks[static_cast<std::size_t>(index)].Get(static_cast<uint32_t>(line));
}

void ZPassedLine::SetPassed(int index, int line) {
    if (!ValidIndex(index)) {
        CErrorLog::Write("ZPassedLine::SetPassed %d", index);
        return;
    }
    if (line < 0) return;
    m_Marks[static_cast<std::size_t>(index)].Set(static_cast<uint32_t>(line), true);
}

bool ZPassedLine::SerializeIPL(ZSerialize& s, std::vector<std::string>& names, std::vector<ZBoolArray>& marks) {
    const bool load = !s.IsSaveMode();
    if (!s.Start("IPL", 0)) return false;
    uint32_t count = static_cast<uint32_t>(names.size());
    // Every file takes at least three words: its name's word count and one
    // word of text, then its bit count.
    bool ok = !load || (s.RemainingWords() >= 1 && PeekWord(s) <= (s.RemainingWords() - 1) / 3);
    if (ok) s.Set(count, "FileNum");
    if (ok && load) {
        names.assign(count, std::string());
        marks.assign(count, ZBoolArray());
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        if (load) {
            const uint32_t words = PeekWord(s);
            ok = words >= 1 && words < s.RemainingWords();
        }
        if (!ok) break;
        s.Set(names[i], "FileName");
        if (load) {
            const uint32_t bits = PeekWord(s);
            const uint64_t words = (static_cast<uint64_t>(bits) + 31) / 32;
            ok = s.RemainingWords() >= 1 && bits <= 0x7FFFFFFFu && words < s.RemainingWords();
        }
        if (!ok) break;
        s.Set(&marks[i], "PassedLine");
    }
    s.End();
    return ok;
}

void ZPassedLine::SaveBlock(ZSerialize& serializer) {
    serializer.SetMode(true);
    SerializeIPL(serializer, m_Names, m_Marks);
}

bool ZPassedLine::LoadBlock(ZSerialize& serializer) {
    serializer.SetMode(false);
    std::vector<std::string> names;
    std::vector<ZBoolArray> marks;
    if (!SerializeIPL(serializer, names, marks)) return false;
    // Names are compared lower-cased; a file written by hand may not be.
    for (std::string& name : names) ZResourceFile::LowerCaseName(name);
    m_Names = std::move(names);
    m_Marks = std::move(marks);
    return true;
}

bool ZPassedLine::LoadFile() {
    if (m_FileName.empty()) return false;
    // No file yet: the first run of the game.
    if (vld::GetFileKind(m_FileName) == vld::FileKind::None) return false;
    ZSerialize s;
    if (s.Load(m_FileName, 0) && LoadBlock(s)) return true;
    // The run starts without marks and the shutdown writes a sound file in
    // its place; keeping the damaged one would forget every run's marks.
    LogWarning("%s", (m_FileName + JP(" （システム生成ファイル）を読み込めません.")).c_str());
    return false;
}

bool ZPassedLine::SaveFile() {
    if (m_FileName.empty()) return false;
    ZSerialize s;
    s.Clear();
    SaveBlock(s);
    return s.Save(m_FileName, false);
}
