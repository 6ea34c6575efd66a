// ZGameConfig: the fixed properties of the game, read once from its game
// definition, and the player's choices, read from and written back to the
// settings file. It also carries the run-time flags that menus, message-window
// buttons and the frame step share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ZGamePaths;
class ZVariableStore;

class ZGameConfig {
public:
    ZGameConfig();

    // Reads the game definition named by the paths; fills the start script,
    // home page, bitmap fonts and voice prefixes of the paths and the four
    // system members given. A missing file logs one line and keeps defaults.
    void LoadGameFile(ZGamePaths& paths, std::string& cursorFileName, std::string& caption,
                      int& screenWidth, int& screenHeight);
    // Reads the settings keys; a missing file or key (or an empty name: no
    // usable folder) gives the defaults.
    void LoadSettings(const std::string& fileName);
    // Writes the settings keys (keys equal to their defaults are removed) in
    // one write of the file. Nothing is written for an empty name. False when
    // the file could not be written (one line on stderr and in the kit's
    // error log says so).
    bool SaveSettings(const std::string& fileName, bool fullScreen, int windowLeft, int windowTop);

    // Delay per character of the message window: speed x speed / 4.
    int GetTextDelay() const { return m_TextSpeed * m_TextSpeed / 4; }
    // Auto-advance wait in milliseconds.
    int GetAutoWait() const { return m_AutoWait * 8; }

    bool SkipReadChanged();
    bool AutoModeChanged();

    // The text-speed dialog's range. A hand-edited setting outside it keeps
    // its value; only a speed whose square would overflow the letter delay
    // is cut to kTextSpeedLimit (either sign).
    static constexpr int kMaxTextSpeed = 14;
    static constexpr int kTextSpeedLimit = 46340;
    // The longest auto wait whose milliseconds fit an int.
    static constexpr int kMaxAutoWait = 0x7FFFFFFF / 8;
    static constexpr int kMinSaveLatest = -1;
    static constexpr int kMaxSaveLatest = 99;
    // Window position value meaning "never saved: centre the window".
    static constexpr int kCentred = 2147483647;

    std::string m_AboutText;
    int m_TextQuality = 1;
    std::string m_DefaultFont;
    int m_FullScreenDefault = 0;
    bool m_CDUseDefault = true;
    std::vector<int> m_RuleModes;
    std::vector<std::string> m_RuleFiles;
    std::vector<int> m_RuleParams;
    bool FullScreenWanted = false;
    bool FullScreenActive = false;
    bool ReadSkipRunning = false;
    bool FastForward = false;
    int PendingRequest = 0;
    bool HistoryBackRequest = false;
    bool Option36Request = false;
    bool ScreenModeToWrite = false;
    std::string m_TextFont;
    int m_TextFontIsDefault = 1;
    int m_TextSpeed = 0;
    int m_AutoWait = 0;
    bool SkipRead = false;
    bool AutoMode = false;
    std::string m_CDDrive;
    bool CDUseActive = true;
    bool CDUseChosen = true;
    int m_WindowLeft = 0;
    int m_WindowTop = 0;
    std::string m_IgnoreSound;
    int m_MusicMaxVolume = 0;
    int m_VoiceMaxVolume = 0;
    int m_SaveLatest = 0;
    bool m_SerializeLog = false;
    bool m_ShowWarning = false;
    bool m_SkipReadLastSeen = false;
    bool m_AutoModeLastSeen = false;
};

// The #GFF font table: 0 and 1; any other number gives entry 0.
const std::string& GameFontName(int64_t number);

// Runs the variable declarations of the game definition (@CDW, @CDG, @CDF)
// on the store and, when the game declares work or game variables, reads the
// game-variables file into the game scope. Without declarations the file name
// is emptied so that shutdown never writes it; a file that exists but cannot
// be read is said in the log and keeps its name, so shutdown replaces it.
void ReadVariableDeclarations(ZGamePaths& paths, ZVariableStore& store, bool trace);
// Writes the game scope to the game-variables file (when it has a name);
// false when the file could not be written (said as SaveSettings says it).
bool WriteGameVariables(const ZGamePaths& paths, ZVariableStore& store, bool trace);
