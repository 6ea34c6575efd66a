#include "script/SystemCommands.h"

#include <string>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "script/ScriptRunner.h"

namespace {

// The menu functions a script may call; the stored requests run at the next
// frame step. Other numbers (the dialogs, quitting) are the menu bar's alone.
void MNF(ZScriptRunner& r) {
    ZSystem& sys = g_System;
    switch (r.GetArgInt(0)) {
    case 11: sys.RequestLoad(); break;
    case 12: sys.RequestSave(); break;
    case 13: sys.RequestQuickLoad(); break;
    case 14: sys.RequestQuickSave(); break;
    case 21: sys.ToggleScreenMode(); break;
    case 22: sys.RequestWindowMode(); break;
    case 23: sys.RequestFullScreen(); break;
    case 24: sys.RequestHideLayers(); break;
    case 51: sys.Paths.OpenHelp(); break;
    case 52: sys.Paths.OpenHomePage(); break;
    default: break;
    }
    r.FrameBreak();
}

void MCL(ZScriptRunner& r) { g_System.SetCursorFile(r.GetArgString(0)); }
void MCH(ZScriptRunner&) {
    if (g_Input) g_Input->EnableCursorAutoHide();
}
void MCS(ZScriptRunner&) {
    if (g_Input) g_Input->DisableCursorAutoHide();
}

// A pause the author can put anywhere: the whole program waits for OK.
void EBP(ZScriptRunner&) {
    if (!IsLogShowWarning()) return;
    vld::InputDevice& device = vld::GetBackend().Input();
    const bool wasShown = device.IsCursorShown();
    device.ShowCursor(true);
    vld::ShowMessageOk(JP("一時停止中です.\n[OK]をクリックすると続行します."), JP("一時停止"));
    device.ShowCursor(wasShown);
}

void EOP(ZScriptRunner& r) {
    if (!IsLogShowWarning()) return;
    std::string line = JP("■デバッグ出力■ ");
    for (int i = 0; i < r.ArgCount(); ++i) {
        if (i > 0) line += ", ";
        const ZValue v = r.ResolveArg(i);
        line += v.IsNumber() ? FixedToText(v.m_Number) : v.StringValue();
    }
    LogLine(line);
}

}  // namespace

void RegisterSystemCommands(ZScriptRunner& runner) {
    runner.SetHandler("MNF", &MNF);
    runner.SetHandler("MCL", &MCL);
    runner.SetHandler("MCH", &MCH);
    runner.SetHandler("MCS", &MCS);
    runner.SetHandler("EBP", &EBP);
    runner.SetHandler("EOP", &EOP);
}
