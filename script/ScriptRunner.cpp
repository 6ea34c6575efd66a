/*
 * Runs the script on top of the call stack, one Step per frame. Step first sits out pending waits,
 * then fetches lines from the running frame, sending text to ShowTextLine and commands through
 * Dispatch to a handler table indexed by command number. Handlers read their values with the Arg
 * methods and steer the flow with GoTo, CallSub, ReturnSub and FrameBreak, which act on the call
 * stack and local variable scopes. As a handler may replace the running frame, it is asked for
 * again after each line.
 */
#include "script/ScriptRunner.h"

#include <limits>

#include "core/Input.h"
#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "script/CommandTable.h"
#include "script/Commands.h"
#include "script/Compiler.h"
#include "script/LayerCommands.h"
#include "script/SoundCommands.h"
#include "script/DataTableCommands.h"
#include "script/SystemCommands.h"

ZScriptRunner* g_ScriptRunner = nullptr;

ZScriptRunner::ZScriptRunner() : m_Handlers(kHandlerCount, nullptr) {
    // Installed before this runner loads a script, since lines are compiled while loading.
    InstallLineCompiler();
    RegisterCommandHandlers();
}

ZScriptRunner::~ZScriptRunner() {
    m_FileStack.Clear();
    if (g_VariableStore) g_VariableStore->ResetLocalScopes();
}

void ZScriptRunner::RegisterCommandHandlers() {
    // Emptied first, so registering again leaves no old handler behind.
    m_Handlers.assign(kHandlerCount, nullptr);
    RegisterControlCommands(*this);
    RegisterLayerCommands(*this);
    RegisterSoundCommands(*this);
    RegisterDataTableCommands(*this);
    RegisterSystemCommands(*this);
    // Further groups (layers and texts, sound and data tables) add their
    // registration calls here.
}

// An unknown name is ignored, and a later registration replaces an earlier one.
void ZScriptRunner::SetHandler(std::string_view threeLetters, ZCommandHandler handler) {
    const int index = ZCommandTable::IndexOf(threeLetters);
    if (index >= 0) m_Handlers[static_cast<std::size_t>(index)] = handler;
}

ZCommandHandler ZScriptRunner::Handler(int index) const {
    if (index < 0 || index >= kHandlerCount) return nullptr;
    return m_Handlers[static_cast<std::size_t>(index)];
}

// Decided on each call, so a shared store takes over as soon as it exists.
ZVariableStore& ZScriptRunner::Variables() { return g_VariableStore ? *g_VariableStore : m_OwnVariables; }

// True means the script is still alive, waiting or not. A wait whose service is not set counts as
// over, so it cannot hang the script.
bool ZScriptRunner::Step() {
    if (m_LayerWait) {
        if (Services.isAnyLayerBusy && Services.isAnyLayerBusy()) return true;
        m_LayerWait = false;
    }
    if (m_BgmWait) {
        if (Services.isBgmWaiting && Services.isBgmWaiting()) return true;
        m_BgmWait = false;
    }
    if (m_VoiceWait) {
        if (Services.isVoiceWaiting && Services.isVoiceWaiting()) return true;
        m_VoiceWait = false;
    }
    // Comes last, so a timed wait does not count down while a layer, music or voice wait is
    // holding.
    if (UpdateWait()) return true;

    int linesRun = 0;
    bool capped = false;
    for (;;) {
        ZScriptFile* frame = m_FileStack.Running();
        if (!frame) return false;  // no script: nothing can run any more
        int command = 0, index = 0;
        bool alreadyRead = false;
        if (!frame->FetchNextLine(command, index, &alreadyRead)) break;
        // Remembered so that ReportError can name the line being run.
        m_LineIndex = index;
        LogTrace(frame->LineSourceNumber(index), frame->LineText(index));
        if (command > 0) Dispatch(command, index);
        else if (command == script_line::kMessage) ShowTextLine(frame->LineText(index), alreadyRead);
        // Labels and lines the compiler rejected do nothing.
        if (++linesRun >= MaxLinesPerStep) {
            // FetchNextLine counts lines per frame object; this count spans all frames, so it also
            // stops scripts that keep jumping or calling.
            capped = true;
            if (!m_StepCapReported)
                ReportError(JP("フレームの区切りの無いまま、ジャンプや呼び出しが続いています. ") +
                            std::to_string(MaxLinesPerStep) + JP(" 行でこのフレームを終えます."));
            // The loop ends through the next fetch, which uses up the break and restarts the
            // frame's own counter.
            if (ZScriptFile* now = m_FileStack.Running()) now->m_Break = true;
        }
    }
    // A row of capped steps is reported once; a step that ends normally allows a new report.
    m_StepCapReported = capped;
    m_LineIndex = -1;
    ZScriptFile* frame = m_FileStack.Running();
    return frame && !frame->m_End;
}

void ZScriptRunner::Dispatch(int command, int lineIndex) {
    ZScriptFile* frame = m_FileStack.Running();
    // Done before the handler lookup, so arguments are evaluated even for a command without a
    // handler. The frame is not used after the handler, which may have replaced it.
    frame->EvaluateLineArguments(lineIndex, Variables());
    ZCommandHandler handler = Handler(command);
    if (!handler) return;  // a command that acts only elsewhere, or one not built yet
    // The compiler reported a line with too few arguments when it loaded; it
    // does not run, so no handler reads an argument that is not there.
    const int required = RequiredArgCount(ZCommandTable::Instance().Signature(command));
    if (static_cast<int>(frame->Argument.size()) < required) return;
    handler(*this);
}

// The new file starts without the old one's local variables; a jump to a label in GoTo keeps them.
void ZScriptRunner::JumpFile(const std::string& name) {
    Variables().ClearLocalScope();
    m_FileStack.JumpFile(name);
}

void ZScriptRunner::GoTo(const std::string& target) {
    if (!target.empty() && target[0] == ':') {
        if (ZScriptFile* frame = m_FileStack.Running()) frame->JumpToLabel(target);
        return;
    }
    JumpFile(target);
}

void ZScriptRunner::CallSub(const std::string& file, const std::string& label,
                            const std::vector<ZValue>& values) {
    // Checked before the scope is pushed, so scopes and frames stay paired; the refused call is
    // skipped and the caller runs on.
    if (static_cast<int>(m_FileStack.Depth()) >= kMaxCallDepth) {
        ReportError(JP("サブルーチンの呼び出しが深すぎます (") + std::to_string(kMaxCallDepth) +
                    JP(" 段まで). 呼び出しを行いません."));
        return;
    }
    Variables().PushLocalScope();
    m_FileStack.CallSub(file, label);
    // Set after the call, so that the values go to the frame now running and not to the caller.
    m_FileStack.Running()->SubCallArg = values;
}

void ZScriptRunner::ReturnSub(const std::vector<ZValue>& values) {
    // A scope is popped only when a frame was, so returning from the outermost script keeps its
    // variables.
    if (m_FileStack.ReturnSub()) Variables().PopLocalScope();
    if (ZScriptFile* frame = m_FileStack.Running()) frame->SubCallRet = values;
}

void ZScriptRunner::ShowTextLine(const std::string& text, bool alreadyRead) {
    if (!Services.showMessage || !Services.showMessage(text, alreadyRead)) {
        LogWarning("%s", JP("文字を表示できるレイヤーが無いのに文字を表示しようとしています.").c_str());
        return;
    }
    // Holds the script from the next Step on, until no layer is busy; FrameBreak ends the current
    // one.
    m_LayerWait = true;
    FrameBreak();
}

// True while the wait goes on. With m_WaitTime 100 and a FrameDelta of 16, six calls leave 4 and
// wait, and the seventh reaches -12 and ends it.
bool ZScriptRunner::UpdateWait() {
    const bool timed = m_WaitTime > 0;
    if (!m_ClickWait && !timed) return false;
    const bool click = g_Input && g_Input->IsLeftClick();
    if (timed) m_WaitTime -= g_System.FrameRate.FrameDelta;
    if (m_ClickWait && timed) {
        if (!click && m_WaitTime > 0) return true;
        // Tells the script how the wait ended: 1 for a click, 0 for time running out. A click in
        // the very frame the time runs out counts as a click.
        g_System.LastSelect = click ? 1 : 0;
    } else if (m_ClickWait) {
        if (!click) return true;
    } else if (m_WaitTime > 0) {
        return true;
    }
    m_WaitTime = 0;
    m_ClickWait = false;
    return false;
}

void ZScriptRunner::ClearWaits() {
    m_WaitTime = 0;
    m_ClickWait = false;
    m_LayerWait = false;
    m_BgmWait = false;
    m_VoiceWait = false;
}

// Takes effect at the frame's next fetch, so the current line still finishes.
void ZScriptRunner::FrameBreak() {
    if (ZScriptFile* frame = m_FileStack.Running()) frame->m_Break = true;
}

int ZScriptRunner::ArgCount() {
    ZScriptFile* frame = m_FileStack.Running();
    return frame ? static_cast<int>(frame->Argument.size()) : 0;
}

// A missing argument reads as 0. The reference lasts only until the frame's Argument changes, at
// the latest with its next fetch.
const ZValue& ZScriptRunner::Arg(int i) {
    static const ZValue kNone = ZValue::Number(0);
    ZScriptFile* frame = m_FileStack.Running();
    if (!frame || i < 0 || static_cast<std::size_t>(i) >= frame->Argument.size()) return kNone;
    return frame->Argument[static_cast<std::size_t>(i)];
}

std::string ZScriptRunner::GetArgString(int i) { return Variables().GetString(Arg(i)); }

int64_t ZScriptRunner::GetArgFixed(int i) { return Variables().GetNumber(Arg(i)); }

int ZScriptRunner::GetArgInt(int i) {
    const int64_t v = fixed::IntPart(GetArgFixed(i));
    // Clamped rather than cut off: 3,000,000,000 gives 2,147,483,647 instead of a negative number.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

ZValue ZScriptRunner::ResolveArg(int i) { return Variables().ResolveValue(Arg(i)); }

void ZScriptRunner::ReportError(const std::string& message) {
    ZScriptFile* frame = m_FileStack.Running();
    // Outside a running line m_LineIndex is -1, for which Line gives null.
    ReportLineError(message, frame ? frame->Line(m_LineIndex) : nullptr);
}

// The one function of the "ZSN" block for both directions.
void ZScriptRunner::SerializeZSN(ZSerialize& s) {
    if (!s.Start("ZSN", 0)) return;
    s.Set(ZdtFName, "ZdtFName");
    s.Set(ZdtCallNum, "ZdtCallNum");
    s.Set(ZdtCnt, "ZdtCnt");
    s.End();
}

void ZScriptRunner::SaveState(ZSerialize& s) {
    s.SetMode(true);
    SerializeZSN(s);
    m_FileStack.SaveStack(s);
}

void ZScriptRunner::LoadState(ZSerialize& s) {
    s.SetMode(false);
    SerializeZSN(s);
    m_FileStack.LoadStack(s);
    // The next @FDN reads on where the saved game stood.
    if (!ZdtFName.empty()) m_DataTable.Resume(ZdtFName, ZdtCallNum, ZdtCnt);
    // Waits are not part of the saved state, so those of the game before loading must not hold up
    // the restored script.
    ClearWaits();
}
