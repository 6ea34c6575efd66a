// ZSystem: the one game system object. It holds the system state that belongs
// to the saved game, the screen size and mode, the frame timing and the random
// generator, and runs the per-frame step between the main loop and the script.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "core/FrameRate.h"
#include "core/GameConfig.h"
#include "core/GamePaths.h"

class CDIBDraw;
class CSurface32;
class ZSerialize;

class ZSystem {
public:
    // --- saved system state (the GAM block), in its order ---
    int SystemMode = 0;
    std::string SystemStr;
    int InnerResult = 0;
    std::string InnerResultMsg;
    int LastSelect = -1;
    std::vector<int> LastOnButton;
    int LastSelectX = 0;
    int LastSelectY = 0;
    int ClickInterruptFlag = 0;
    std::string ClickInterruptFile;
    std::string SaveMessage[2];
    int SaveMosaic = 0;
    std::string CursorFileName;
    bool CursorVisible = true;
    std::string SystemCaption = "Velandra";
    bool AbortFlag = false;
    // --- not saved ---
    bool SaveEnabled = true;
    int ScreenWidth = 640;
    int ScreenHeight = 480;
    std::string GameFolder;
    ZGamePaths Paths;
    ZGameConfig Config;
    ZFrameRate FrameRate;
    std::mt19937 Random;
    CDIBDraw* Screen = nullptr;

    // The surface every layer draws into this frame.
    CSurface32* ScreenPlane = nullptr;

    // The path that stands for the program: the executable's, or the game
    // folder or archive named by the first argument (see ZGamePaths).
    static std::string ProgramPath();

    // Start-up and shutdown, called by the application and its main frame.
    void SystemEarlyInit();
    void SystemStartUp(CDIBDraw* screen);
    void SystemShutdown();
    // What the shutdown writes: the game variables, the read marks and the
    // settings. Touches no window, so it also serves when the display is lost.
    // Game variables, read marks, settings; false when one of them could not
    // be written (each failure has said so on stderr and in the kit's log).
    bool SystemSaveFiles();

    // The four per-pass operations of the main loop; the steps return false
    // when the program must end.
    bool SystemCanDraw();
    bool SystemFrameStep();
    void SystemDrawStep();
    bool SystemIdleStep();

    // Keeps the main window's last windowed position for the settings.
    void NoteWindowPosition(int left, int top);

    // Switches the display to Config.FullScreenWanted; a refused full screen leaves
    // the game in a window.
    void ApplyScreenMode();
    void UpdateScreenModeMarks();
    // The quit question; non-zero unless the answer is Yes.
    int ConfirmQuit();

    void SetCaption(const std::string& text);
    void ShowCursor();
    void HideCursor();

    // The GAM block of the save data. LoadState applies what it read: the
    // cursor, its visibility, the caption, saving allowed again, and a fresh
    // frame measurement.
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);
    void SerializeGAM(ZSerialize& s);
    void SetCursorFile(const std::string& name);

    // Requests of the menu, the message window's buttons and the script; the
    // stored ones run at the next frame step.
    void RequestLoad() { Config.PendingRequest = 11; }
    void RequestSave() { Config.PendingRequest = 12; }
    void RequestQuickLoad() { Config.PendingRequest = 13; }
    void RequestQuickSave() { Config.PendingRequest = 14; }
    void RequestHideLayers() { Config.PendingRequest = 24; }
    void ToggleScreenMode();
    void RequestWindowMode();
    void RequestFullScreen();
    void ToggleSkipRead() {
        Config.SkipRead = !Config.SkipRead;
        UpdateMenuFlagMarks(Config, Paths.m_Menu);
    }
    void RequestFastForward() { Config.FastForward = true; }
    void RequestHistoryBack() { Config.HistoryBackRequest = true; }
    void RequestOption36() { Config.Option36Request = true; }
    void ToggleAutoMode() {
        Config.AutoMode = !Config.AutoMode;
        UpdateMenuFlagMarks(Config, Paths.m_Menu);
    }

private:
    void WantFullScreen(bool on);
};

// Whether a data file exists as a plain file or an archive member.
bool FileExists(const std::string& name);

// The one system object, constructed before the program entry runs.
extern ZSystem g_System;
