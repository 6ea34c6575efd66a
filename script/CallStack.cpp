/*
 * Keeps the stack of script files being run: the last frame is the running one, and those below it
 * wait for their subroutines to return. JumpFile replaces or rewinds the running frame, CallSub
 * pushes a frame and ReturnSub pops it. A file that a lower frame already holds is copied from
 * there instead of loaded again. SaveStack and LoadStack write and read the frame count, then each
 * frame under its index.
 */
#include "script/CallStack.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Serialize.h"
#include "platform/ErrorLog.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A load that found nothing leaves an empty frame that ends at its first
// fetch; the author is told which file was missing.
void LoadOrReport(ZScriptFile& frame, const std::string& name) {
    // A failed load is reported when it left no lines and a name was given.
    if (!frame.Load(name, -1) && frame.LineCount() == 0 && !name.empty()) LogFileNotFound(name);
}

}  // namespace

// Folds the ASCII letters alone; all other bytes must match exactly.
bool ZScriptFileStack::SameFileName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Searches from the bottom and stops before `below`, which callers set to leave out the top frame,
// the one about to be filled.
int ZScriptFileStack::FindFrame(const std::string& name, std::size_t below) const {
    for (std::size_t i = 0; i < below && i < m_Frames.size(); ++i)
        if (SameFileName(m_Frames[i].FileName(), name)) return static_cast<int>(i);
    return -1;
}

void ZScriptFileStack::JumpFile(const std::string& name) {
    if (m_Frames.empty()) {
        m_Frames.emplace_back();
        const std::string file = name.empty() ? std::string(":Default.zsn") : name;
        LogLoading(file);
        LoadOrReport(m_Frames.back(), file);
        return;
    }
    ZScriptFile& running = m_Frames.back();
    // A jump to the file already running goes back to its start without loading it.
    if (!name.empty() && SameFileName(running.FileName(), name)) {
        LogLine(">>> " + name + JP(" を初期化しています."));
        running.Rewind();
        return;
    }
    LogLoading(name);
    // An empty name empties the running frame, whereas on an empty stack it stands for the default
    // script.
    if (name.empty()) {
        running.Clear();
        return;
    }
    const int found = FindFrame(name, m_Frames.size() - 1);
    if (found >= 0) running.CopyFrom(m_Frames[static_cast<std::size_t>(found)], -1);
    else LoadOrReport(running, name);
}

void ZScriptFileStack::CallSub(const std::string& file, const std::string& label) {
    LogPrintf(JP(">>> ファイル %s で定義された、サブルーチン %s を呼び出しています. ").c_str(), file.c_str(),
              label.c_str());
    // Pushed before any reference to a frame is taken, since growing the vector may move them all.
    // With two frames the new one is index 2, and the search covers 0 and 1.
    m_Frames.emplace_back();
    const int found = FindFrame(file, m_Frames.size() - 1);
    ZScriptFile& frame = m_Frames.back();
    if (found >= 0) frame.CopyFrom(m_Frames[static_cast<std::size_t>(found)], -1);
    else LoadOrReport(frame, file);
    frame.JumpToLabel(label);
}

bool ZScriptFileStack::ReturnSub() {
    // The bottom frame has no caller to go back to, so it is not popped.
    if (m_Frames.size() < 2) {
        LogError("%s", JP("サブルーチンを呼び出していないのに、サブルーチンから戻ろうとしています.").c_str());
        return false;
    }
    // Logged before the pop, as the name is read from the frame being removed.
    LogLine(JP(">>> ファイル ") + m_Frames.back().FileName() + JP(" で定義されたサブルーチンから復帰しています."));
    m_Frames.pop_back();
    return true;
}

void ZScriptFileStack::SaveStack(ZSerialize& s) {
    s.SetMode(true);
    int32_t count = static_cast<int32_t>(m_Frames.size());
    // The block and key names must match those in LoadStack.
    if (s.Start("SFL", 0)) {
        s.Set(count, "ScriptFile_size");
        s.End();
    }
    for (std::size_t i = 0; i < m_Frames.size(); ++i) m_Frames[i].SaveFrame(s, static_cast<int>(i));
}

void ZScriptFileStack::LoadStack(ZSerialize& s) {
    s.SetMode(false);
    int32_t count = 0;
    if (!s.Start("SFL", 0)) {
        CErrorLog::WriteText("ZScriptFileStack::LoadStack SFL");
        return;
    }
    s.Set(count, "ScriptFile_size");
    s.End();
    // Tested before the cast to size_t, which would make a negative count huge. Up to here the
    // current stack is untouched.
    if (count <= 0) {
        CErrorLog::Write("ZScriptFileStack::LoadStack %d frames", count);
        return;
    }
    // Each frame has a block of its own: a count beyond them is damage.
    const std::size_t limit = std::min<std::size_t>(s.BlockCount(), kMaxFrames);
    // A count of 5 with 3 blocks gives at most 3 frames.
    const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(count), limit);
    // At least one frame is made, so a running frame exists even if no block was found; one that
    // fails to load is logged and keeps its place.
    m_Frames.assign(std::max<std::size_t>(frames, 1), ZScriptFile());
    for (std::size_t i = 0; i < m_Frames.size(); ++i)
        if (!m_Frames[i].LoadFrame(s, static_cast<int>(i)))
            CErrorLog::Write("ZScriptFileStack::LoadStack SCF %d", static_cast<int>(i));
}
