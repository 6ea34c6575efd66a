// ZScriptRunner: runs the scenario scripts frame by frame. It owns the call
// stack, whose last frame is the running file, and the table of command
// handlers indexed by the three-letter command index. Each frame the system's
// frame step calls Step: it honours the waits earlier lines asked for, then
// fetches and carries out lines until one asks for a frame break, the file
// ends, or 999 lines have run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/CallStack.h"
#include "script/DataTable.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"
#include "script/Variables.h"

class ZScriptRunner;
class ZSerialize;

// A command handler: reads the evaluated arguments of the running line from
// the runner and carries the command out.
using ZCommandHandler = void (*)(ZScriptRunner& runner);

// What the runner asks of the layers and the sound channels. An empty entry
// answers "not busy" / "no message window".
struct ZScriptServices {
    std::function<bool()> isAnyLayerBusy;
    // Hands a message-text line to the topmost message window and starts its
    // input; false when no layer shows a message window.
    std::function<bool(const std::string& text, bool alreadyRead)> showMessage;
    std::function<bool()> isBgmWaiting;
    std::function<bool()> isVoiceWaiting;
};

class ZScriptRunner {
public:
    static constexpr int kHandlerCount = 26 * 26 * 26;
    // Lines one step may run across jumps to files and subroutine calls, each
    // of which starts a new count of 999: a file that jumps to itself without
    // a frame break gives up the frame here.
    static constexpr int kMaxLinesPerStep = 20000;
    // Subroutine levels; a deeper call is refused with an error.
    static constexpr int kMaxCallDepth = ZScriptFileStack::kMaxFrames;

    ZScriptRunner();
    ~ZScriptRunner();
    ZScriptRunner(const ZScriptRunner&) = delete;
    ZScriptRunner& operator=(const ZScriptRunner&) = delete;

    // Empties every slot, then lets each command group store its handlers.
    void RegisterCommandHandlers();
    // Stores a handler under three capital letters ("CWT"); other names are ignored.
    void SetHandler(std::string_view threeLetters, ZCommandHandler handler);
    ZCommandHandler Handler(int index) const;

    // The per-frame step: true while the script waits or runs, false once the
    // running file has ended (or there is no script at all).
    bool Step();

    // Empties the current local scope, then replaces the running file.
    void JumpFile(const std::string& name);
    // ':label' of the running file, else a script file.
    void GoTo(const std::string& target);
    void CallSub(const std::string& file, const std::string& label, const std::vector<ZValue>& values);
    void ReturnSub(const std::vector<ZValue>& values);
    void ShowTextLine(const std::string& text, bool alreadyRead);
    // Advances the timed and click waits; true while they hold.
    bool UpdateWait();
    // Ends every wait (a load, a click interrupt).
    void ClearWaits();

    // --- what the handlers use ---
    ZScriptFile* RunningFrame() { return m_FileStack.Running(); }
    // Ends the step after the current line.
    void FrameBreak();
    int ArgCount();
    // Argument i, or the number 0 beyond the line's arguments.
    const ZValue& Arg(int i);
    std::string GetArgString(int i);
    int64_t GetArgFixed(int i);
    // The integer of a numeric argument (truncated toward zero, clamped to 32 bits).
    int GetArgInt(int i);
    // Argument i as a value of its own: a variable gives its current value.
    ZValue ResolveArg(int i);
    // "【エラー】 " + message, then the running line's number and text.
    void ReportError(const std::string& message);
    ZVariableStore& Variables();

    // Block "ZSN", then the call stack's blocks. A load clears every wait.
    void SaveState(ZSerialize& serializer);
    void LoadState(ZSerialize& serializer);

    ZScriptFileStack& FileStack() { return m_FileStack; }

    std::string ZdtFName;
    int ZdtCallNum = -1;
    int ZdtCnt = 0;
    ZDataTable m_DataTable;  // the table the data-table commands read
    int m_WaitTime = 0;
    bool m_ClickWait = false;
    bool m_LayerWait = false;
    bool m_BgmWait = false;
    bool m_VoiceWait = false;
    ZScriptServices Services;
    // The bound on one step's lines (kMaxLinesPerStep; smaller for fuzzing).
    int MaxLinesPerStep = kMaxLinesPerStep;

private:
    void Dispatch(int command, int lineIndex);
    void SerializeZSN(ZSerialize& serializer);

    ZScriptFileStack m_FileStack;
    std::vector<ZCommandHandler> m_Handlers;
    int m_LineIndex = -1;            // the line being carried out
    bool m_StepCapReported = false;  // the previous step hit kMaxLinesPerStep
    ZVariableStore m_OwnVariables;   // used only while there is no engine-wide store
};

// The engine-wide runner, created by the system start-up and deleted by its
// shutdown (null outside).
extern ZScriptRunner* g_ScriptRunner;
