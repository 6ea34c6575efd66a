#include "core/System.h"

#include "core/Cursor.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/MixerKeeping.h"
#include "core/ResourceFile.h"
#include "core/SaveSlots.h"
#include "core/Serialize.h"
#include "layer/DirtyTiles.h"
#include "layer/ImageSource.h"
#include "layer/LayerBase.h"
#include "layer/Layer.h"
#include "layer/LayerContent.h"
#include "script/PassedLine.h"
#include "script/ScriptRunner.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"
#include "script/Variables.h"
#include "text/FontSet.h"
#include "text/MessageLog.h"
#include "text/TextDraw.h"
#include "platform/App.h"
#include "platform/Encoding.h"
#include "platform/MenuBar.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/Screen.h"
#include "platform/Shutdown.h"
#include "script/Variables.h"

ZSystem g_System;

namespace {
// The text engine's renderer and font set, made by the start-up.
ZTextDraw* g_TextRenderer = nullptr;
ZZftFile* g_Fonts = nullptr;

// A message-text line goes to the topmost message window.
bool ShowMessage(const std::string& text, bool alreadyRead) {
    ZLayer* window = g_LayerBase ? g_LayerBase->Peek(g_LayerBase->FindTopLayerOfKind(kKindMessage)) : nullptr;
    if (!window) return false;
    window->SetText(text, alreadyRead);
    window->StartSelect();
    return true;
}
}  // namespace

std::string ZSystem::ProgramPath() {
    const auto& args = CAppInitializer::GetArguments();
    return ZGamePaths::ProgramPathFromArguments(CAppInitializer::GetArgv0(),
                                                args.empty() ? std::string() : args[0]);
}

void ZSystem::SystemEarlyInit() {
    GameFolder = Paths.Init(ProgramPath());
    Config.LoadGameFile(Paths, CursorFileName, SystemCaption, ScreenWidth, ScreenHeight);
    Paths.MakeSystemFileNames();
    // A second copy of this game ended at the entry; another game whose
    // generated files have the same names may still be writing them, so the
    // files' lock decides whether what an interrupted write left is stale.
    Paths.LockSystemFiles();
    Config.LoadSettings(Paths.m_SettingsFile);
    FrameRate.Start();
    Random.seed(static_cast<uint32_t>(vld::GetBackend().GetClock().NowMs()));
}

void ZSystem::SystemStartUp(CDIBDraw* screen) {
    Screen = screen;
    ScreenPlane = Screen ? Screen->GetSurface() : nullptr;
    SetCursorFile(CursorFileName);
    g_DirtyTiles = new ZDirtyTiles;
    g_DirtyTiles->SetScreenSize(ScreenWidth, ScreenHeight);
    g_LayerBase = new ZLayerBase;
    g_LayerBase->AttachDisplay(Screen);
    InstallFontImagesLoader();
    g_Input = std::make_unique<ZInput>();
    // The cursor the script saw last is the one the input state returns to.
    g_Input->scriptCursorVisible = [this] { return CursorVisible; };
    g_TextRenderer = new ZTextDraw;
    g_TextRenderer->InstallAsMeasurer();
    SetTextRenderQuality(Config.m_TextQuality);
    g_BgmChannel = new ZBgmChannel;
    RestoreMixerLines(g_BgmChannel->Mixer());
    g_VoiceChannel = new ZVoiceChannel;
    g_SoundEffectSet = new ZSoundEffectSet;
    g_ScriptRunner = new ZScriptRunner;
    g_ScriptRunner->Services.isBgmWaiting = [] { return g_BgmChannel->IsWaiting(); };
    g_ScriptRunner->Services.isVoiceWaiting = [] { return g_VoiceChannel->IsWaiting(); };
    g_ScriptRunner->Services.isAnyLayerBusy = [] { return g_LayerBase->IsAnyLayerBusy(); };
    g_ScriptRunner->Services.showMessage = &ShowMessage;
    g_PassedLine = new ZPassedLine(Paths.m_ReadMarksFile);
    SetScriptReadMarks(g_PassedLine);
    g_MessageLog = new ZMessageLog;
    SetTextHistory(g_MessageLog);
    g_Fonts = new ZZftFile;
    SetFontSet(g_Fonts);
    if (!Config.m_TextFont.empty()) g_Fonts->SetTextFont(Config.m_TextFont);
    g_VariableStore = new ZVariableStore;
    g_PassedLine->LoadFile();
    for (const std::string& font : Paths.m_BitmapFonts) g_Fonts->AddLoad(font);
    if (IsLogShowWarning()) OpenDebugWindow();
    ReadVariableDeclarations(Paths, *g_VariableStore, Config.m_SerializeLog);
    Paths.m_Menu.EnableItem(51, !Paths.m_HelpFile.empty());
    Paths.m_Menu.EnableItem(52, !Paths.m_HomePage.empty());
    g_LayerBase->ResizeScreenPlanes();
    for (size_t i = 0; i < Config.m_RuleModes.size() && i < Config.m_RuleFiles.size() && i < Config.m_RuleParams.size(); ++i)
        g_LayerBase->SetUnivTransRule(Config.m_RuleModes[i], Config.m_RuleFiles[i], Config.m_RuleParams[i]);
    // The save screen, once its layer kind exists.
    if (!Paths.m_SaveScreenDefinition.empty() && GetContentFactory(kKindSaveScreen))
        g_LayerBase->LoadSystemLayer(Paths.m_SaveScreenDefinition);
    // The first frame step runs the start script's first lines.
    g_ScriptRunner->JumpFile(Paths.m_StartScript);
    // From here on the files hold what was read from them: a display lost
    // under the game writes them as the shutdown would.
    vld::SetDisplayLostHandler([this] { return SystemSaveFiles(); });
}

bool ZSystem::SystemSaveFiles() {
    // Without a folder for them (said at the start) nothing is kept.
    bool ok = !Paths.m_SystemFileStem.empty();
    if (g_VariableStore) ok = WriteGameVariables(Paths, *g_VariableStore, Config.m_SerializeLog) && ok;
    if (g_PassedLine && !g_PassedLine->FileName().empty()) ok = g_PassedLine->SaveFile() && ok;
    // The window may be gone by now: the position is the one kept on every move.
    return Config.SaveSettings(Paths.m_SettingsFile, Config.ScreenModeToWrite, Config.m_WindowLeft,
                               Config.m_WindowTop) && ok;
}

void ZSystem::SystemShutdown() {
    SystemSaveFiles();
    vld::SetDisplayLostHandler(nullptr);
    g_Input.reset();
    delete g_TextRenderer;
    g_TextRenderer = nullptr;
    delete g_BgmChannel;
    g_BgmChannel = nullptr;
    delete g_VoiceChannel;
    g_VoiceChannel = nullptr;
    delete g_SoundEffectSet;
    g_SoundEffectSet = nullptr;
    delete g_ScriptRunner;
    g_ScriptRunner = nullptr;
    delete g_PassedLine;  // no longer the line loader's read marks
    g_PassedLine = nullptr;
    SetTextHistory(nullptr);
    delete g_MessageLog;
    g_MessageLog = nullptr;
    SetFontSet(nullptr);
    delete g_Fonts;
    g_Fonts = nullptr;
    delete g_VariableStore;
    g_VariableStore = nullptr;
    delete g_LayerBase;
    g_LayerBase = nullptr;
    delete g_DirtyTiles;
    g_DirtyTiles = nullptr;
    FrameRate.Stop();
}

// Whether the layer manager is idle (the script and the click interrupt run only then).
static bool LayersIdle() { return !g_LayerBase || g_LayerBase->GetState() == ZLayerBase::kIdle; }

bool ZSystem::SystemCanDraw() { return !(Screen && Screen->UpdateMenuBarState()); }

bool ZSystem::SystemFrameStep() {
    // This frame's screen plane (it changes after a screen-mode switch).
    if (Screen) ScreenPlane = Screen->GetSurface();
    PollInput();
    UpdateMouseCursor();
    // Escape ends the program at once, without a question.
    if (g_Input && g_Input->IsEscapeHeld()) return false;
    // A movie holds everything else, pending requests included.
    if (g_LayerBase && g_LayerBase->GetState() == ZLayerBase::kMovie) return true;
    if (g_BgmChannel) g_BgmChannel->Update();
    if (g_VoiceChannel) g_VoiceChannel->Update();
    if (g_SoundEffectSet) g_SoundEffectSet->Update();
    // The click interrupt fires once; the script it jumps to runs from the
    // next frame on, with no wait of the interrupted script left over.
    if (ClickInterruptFlag != 0 && g_ScriptRunner && g_Input && LayersIdle() &&
        (g_Input->IsLeftClick() || g_Input->IsRightClick())) {
        g_ScriptRunner->JumpFile(ClickInterruptFile);
        g_ScriptRunner->ClearWaits();
        AbortFlag = true;
        if (g_LayerBase) g_LayerBase->ClearAllReady();
        if (g_BgmChannel) g_BgmChannel->Stop();
        if (g_VoiceChannel) g_VoiceChannel->Stop();
        if (g_SoundEffectSet) g_SoundEffectSet->StopAll();
        ClickInterruptFlag = 0;
        return true;
    }
    AbortFlag = false;
    // A left click ends the automatic modes.
    if (g_Input && g_Input->IsLeftClick()) {
        Config.FastForward = false;
        if (Config.ReadSkipRunning) {
            Config.SkipRead = false;
            Config.ReadSkipRunning = false;
        }
        Config.AutoMode = false;
    }
    // The debug window: closed by the user, or opened by Shift+F12.
    StepDebugWindow(g_Input ? g_Input->GetSystemKey() : 0, Config.m_ShowWarning);
    // The stored requests all open screens of the layer manager; a request
    // that cannot be carried out is dropped.
    if (SystemMode == 0 && g_LayerBase) {
        switch (Config.PendingRequest) {
        case 11: g_LayerBase->ShowSystemLayer(0); break;
        case 12: g_LayerBase->ShowSystemLayer(1); break;
        case 13:
            if (SlotExists()) g_LayerBase->ShowSystemLayer(2);
            break;
        case 14: g_LayerBase->ShowSystemLayer(3); break;
        case 24: g_LayerBase->HideSystemHideLayers(); break;
        default: break;
        }
    }
    Config.PendingRequest = 0;
    UpdateMenuFlagMarks(Config, Paths.m_Menu);
    // The mini game runs its own frame; the script waits while the layers change.
    if (SystemMode > 0 || !LayersIdle()) return true;
    // The end of the running script ends the program.
    return g_ScriptRunner ? g_ScriptRunner->Step() : true;
}

void ZSystem::SystemDrawStep() {
    if (g_LayerBase) g_LayerBase->UpdateFrame();
    else if (Screen) Screen->Present();
    // A movie paces itself.
    if (!g_LayerBase || g_LayerBase->GetState() != ZLayerBase::kMovie) FrameRate.Wait();
    FrameRate.Measure();
}

bool ZSystem::SystemIdleStep() {
    bool go_on = SystemFrameStep();
    if (g_LayerBase) g_LayerBase->Present();
    else if (Screen) Screen->Present();
    FrameRate.Wait();
    return go_on;
}

void ZSystem::NoteWindowPosition(int left, int top) {
    Config.m_WindowLeft = left;
    Config.m_WindowTop = top;
}

void ZSystem::ApplyScreenMode() {
    if (!Screen) return;
    CSurface32 saved = *Screen->GetSurface();
    CDisplayMode mode;
    Screen->GetDisplayMode(mode);
    Screen->BeginChangeDisplay();
    if (Config.FullScreenWanted) {
        for (int depth : {mode.depth, 16, 24, 32})
            if (Screen->TestDisplayMode(true, ScreenWidth, ScreenHeight, depth)) break;
    } else {
        Screen->TestDisplayMode(false, ScreenWidth, ScreenHeight, mode.depth);
    }
    Screen->EndChangeDisplay();
    Config.FullScreenActive = Config.FullScreenWanted = Screen->IsFullScreen();
    CSurface32* back = Screen->GetSurface();
    if (saved.Width() == back->Width() && saved.Height() == back->Height()) *back = saved;
    ScreenPlane = back;
    // A debug window beside a full-screen picture would sit behind it.
    if (Config.FullScreenActive) CloseDebugWindow();
    UpdateScreenModeMarks();
}

void ZSystem::UpdateScreenModeMarks() {
    // Set directly on the menu: these marks need no definition.
    vld::MainMenuBar().CheckItem(kMenuIdBase + 22, !Config.FullScreenActive);
    vld::MainMenuBar().CheckItem(kMenuIdBase + 23, Config.FullScreenActive);
    Config.ScreenModeToWrite = Config.FullScreenActive;
}

int ZSystem::ConfirmQuit() {
    return vld::AskYesNo(JP("ゲームを終了しますか？"), JP("終了確認")) ? 0 : 1;
}

void ZSystem::SaveState(ZSerialize& s) {
    s.SetMode(true);
    SerializeGAM(s);
}

void ZSystem::LoadState(ZSerialize& s) {
    s.SetMode(false);
    SerializeGAM(s);
    SetCursorFile(CursorFileName);
    if (CursorVisible) ShowCursor();
    else HideCursor();
    SetCaption(SystemCaption);
    SaveEnabled = true;
    FrameRate.Restart();
}

void ZSystem::SerializeGAM(ZSerialize& s) {
    if (!s.Start("GAM", 0)) return;
    s.Set(SystemMode, "SystemMode");
    s.Set(SystemStr, "SystemStr");
    s.Set(InnerResult, "InnerResult");
    s.Set(InnerResultMsg, "InnerResultMsg");
    s.Set(LastSelect, "LastSelect");
    s.Set(&LastOnButton, "LastOnButton");
    s.Set(LastSelectX, "LastSelectX");
    s.Set(LastSelectY, "LastSelectY");
    s.Set(ClickInterruptFlag, "ClickInterruptFlag");
    s.Set(ClickInterruptFile, "ClickInterruptFile");
    s.Set(SaveMessage[0], "SaveMessage[0]");
    s.Set(SaveMessage[1], "SaveMessage[1]");
    s.Set(SaveMosaic, "SaveMosaic");
    s.Set(CursorFileName, "CursorFileName");
    s.Set(CursorVisible, "CursorVisible");
    s.Set(SystemCaption, "SystemCaption");
    s.Set(AbortFlag, "AbortFlag");
    s.End();
}

void ZSystem::SetCursorFile(const std::string& name) {
    CursorFileName = name;
    LoadMouseCursor(name, GameFolder);
}

bool FileExists(const std::string& name) {
    ZResourceFile file;
    return file.ExistsWithSearchList(name) == 0;
}

void ZSystem::SetCaption(const std::string& text) {
    SystemCaption = text;
    if (CAppWindowBase* app = CAppManager::GetMainApp()) app->GetWindow().SetCaption(text);
}

void ZSystem::ShowCursor() {
    vld::GetBackend().Input().ShowCursor(true);
    CursorVisible = true;
}

void ZSystem::HideCursor() {
    vld::GetBackend().Input().ShowCursor(false);
    CursorVisible = false;
}

void ZSystem::WantFullScreen(bool on) {
    if (on && !Config.FullScreenActive) {
        CloseDebugWindow();
        SetLogShowWarning(false);
        Config.m_ShowWarning = false;
    }
    Config.FullScreenWanted = on;
}

void ZSystem::ToggleScreenMode() { WantFullScreen(!Config.FullScreenActive); }
void ZSystem::RequestWindowMode() { WantFullScreen(false); }
void ZSystem::RequestFullScreen() { WantFullScreen(true); }
