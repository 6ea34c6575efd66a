// ZScriptFileStack: the running script and its callers. The last frame is the
// file being executed, the frames below it wait for a return. A jump replaces
// the running frame's file, a call pushes a frame, a return pops one. A frame
// reuses the compiled lines of a file that a lower frame already holds.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "script/ScriptFile.h"

class ZSerialize;

class ZScriptFileStack {
public:
    // Frames above this are refused: the save data never holds more, and
    // loading caps a damaged count to it.
    static constexpr int kMaxFrames = 200;

    // Makes the running frame run the file from its first line. With no frame
    // yet, one is made, and an empty name runs the built-in default script.
    void JumpFile(const std::string& name);
    // Pushes a frame that runs file from label (an empty label: its first line).
    void CallSub(const std::string& file, const std::string& label);
    // Pops the running frame; false (logged, nothing changed) without a caller.
    bool ReturnSub();

    // "SFL" with the frame count, then one "SCF" per frame from the bottom.
    void SaveStack(ZSerialize& serializer);
    // Rebuilds the frames from the blocks. A missing "SFL" block or a count of
    // 0 leaves the stack as it was; a count beyond the blocks present or
    // kMaxFrames is cut to what can be read.
    void LoadStack(ZSerialize& serializer);

    void Clear() { m_Frames.clear(); }
    bool Empty() const { return m_Frames.empty(); }
    std::size_t Depth() const { return m_Frames.size(); }
    // The running frame; null while the stack is empty. Calls, returns and
    // jumps may move the frames: never keep the pointer across them.
    ZScriptFile* Running() { return m_Frames.empty() ? nullptr : &m_Frames.back(); }
    ZScriptFile& Frame(std::size_t i) { return m_Frames[i]; }

    // ASCII letters compared without their case; every other byte as it is.
    static bool SameFileName(const std::string& a, const std::string& b);

private:
    // The first frame from the bottom, below frame 'below', that holds the file.
    int FindFrame(const std::string& name, std::size_t below) const;

    std::vector<ZScriptFile> m_Frames;
};
