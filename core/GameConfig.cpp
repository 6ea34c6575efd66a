/*
 * Gathers a game's settings in two layers and keeps its variables between runs. LoadGameFile takes
 * the game's own defaults from the definition file, LoadSettings lays the saved choices over them,
 * and SaveSettings writes those back; LoadGameFile has to come first because its results are
 * fallbacks in LoadSettings. ReadVariableDeclarations declares variables in the store from the
 * same definition file and then loads their saved values, which WriteGameVariables saves again.
 * Those two are linked by m_GameVariablesFile in ZGamePaths: an empty name means there is nothing
 * to write.
 */
#include "core/GameConfig.h"

#include <algorithm>

#include "core/GamePaths.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Serialize.h"
#include "platform/FileSystem.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"
#include "script/Variables.h"

namespace {

// Integer part of a fixed-point number, clamped into [lo, hi].
int IntClamped(int64_t fixedValue, int lo = INT32_MIN, int hi = INT32_MAX) {
    int64_t v = fixed::IntPart(fixedValue);
    // The clamp works on 64 bits before the cast, so a huge number from a file ends at the limit
    // instead of wrapping: with limits 0 and 100, 250.5 gives 100 and -3 gives 0.
    return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
}

// LoadSettings holds the speed within plus or minus this limit, so its square fits an int for
// either sign.
static_assert(int64_t{ZGameConfig::kTextSpeedLimit} * ZGameConfig::kTextSpeedLimit <= INT32_MAX,
              "the letter delay is the speed squared");

// "System.WindowPosX" holds this number when no position was ever saved.
constexpr int64_t kNoPosition = fixed::FromInt(1000000000);
constexpr int kMaxScreenSide = 4096;

}  // namespace

// Number 1 alone picks the first face; any other number, negative ones included, gives the second,
// so no game definition can ask for a missing entry.
const std::string& GameFontName(int64_t number) {
    if (number == 1) return JP("ＭＳ 明朝");
    return JP("ＭＳ ゴシック");
}

ZGameConfig::ZGameConfig()
    : m_AboutText("\r\nVelandra player for Linux\r\n"),
      // The default font starts as the table's first face, so a game without
      // #GFF (or without a game definition) does not write the face it never
      // changed into the settings.
      m_DefaultFont(GameFontName(0)),
      m_TextFont(GameFontName(0)) {}

// Compares with the value seen by the previous call and then remembers the new one, so a change is
// told once. A second caller would miss it, and a flag switched there and back between two calls
// counts as unchanged.
bool ZGameConfig::SkipReadChanged() {
    bool changed = SkipRead != m_SkipReadLastSeen;
    m_SkipReadLastSeen = SkipRead;
    return changed;
}

bool ZGameConfig::AutoModeChanged() {
    bool changed = AutoMode != m_AutoModeLastSeen;
    m_AutoModeLastSeen = AutoMode;
    return changed;
}

// When the definition file cannot be loaded, the outputs and the defaults set by the constructor
// stay as they were.
void ZGameConfig::LoadGameFile(ZGamePaths& paths, std::string& cursorFileName, std::string& caption,
                               int& screenWidth, int& screenHeight) {
    InstallLineCompiler();
    ZScriptFile file;
    if (!file.Load(paths.m_GameDefinition, -1)) {
        LogFileNotFound(paths.m_GameDefinition);
        return;
    }
    file.GetDefString("$GSS", paths.m_StartScript, "");
    file.GetDefString("$GOU", paths.m_HomePage, "");
    file.GetDefString("$GCS", cursorFileName, "");
    file.GetDefString("$GCP", caption, "Velandra");

    int64_t v = 0;
    file.GetDefNumber("#GFS", v, 0);
    m_FullScreenDefault = IntClamped(v);
    file.GetDefNumber("#GFF", v, 0);
    m_DefaultFont = GameFontName(fixed::IntPart(v));
    // Without a saved face, LoadSettings keeps this one.
    m_TextFont = m_DefaultFont;
    file.GetDefNumber("#GFC", v, fixed::kOne);
    m_CDUseDefault = v != 0;
    file.GetDefNumber("#GTA", v, fixed::kOne);
    m_TextQuality = IntClamped(v);

    std::string s;
    file.SelectDefinition("$GAB");
    if (file.NextDefString(s, "")) {
        // The first $GAB line replaces the built-in text and further ones are added below it; with
        // no such line the constructor's text stays.
        m_AboutText = "\r\n";
        do {
            m_AboutText += s + "\r\n";
        } while (file.NextDefString(s, ""));
    }
    // Both lists are appended to, not cleared first, so a second call on the same paths would add
    // the names again.
    file.SelectDefinition("$GFT");
    while (file.NextDefString(s, "")) paths.m_BitmapFonts.push_back(s);
    file.SelectDefinition("$GIV");
    while (file.NextDefString(s, "")) paths.m_VoicePrefixes.push_back(s);

    int64_t size[2] = {0, 0};
    file.SelectDefinition("#GWS");
    int r = file.ReadDefNumbers(size, 2);
    if (r < 0) return;  // one value only: reported by the reader; the rules are not read
    if (r == 0) {
        int64_t w = fixed::IntPart(size[0]), h = fixed::IntPart(size[1]);
        // Tested before narrowing to int. Width and height are taken together or not at all: 800
        // by 5000 leaves the caller's size untouched.
        if (w >= 1 && w <= kMaxScreenSide && h >= 1 && h <= kMaxScreenSide) {
            screenWidth = static_cast<int>(w);
            screenHeight = static_cast<int>(h);
        } else {
            LogError("%s", JP("定義行#GWS の画面サイズが不正な値です(1から4096まで).").c_str());
        }
    }

    // Collected before the #GUD rows are read, because those refer to the images by position,
    // counted from 0.
    std::vector<std::string> ruleImages;
    file.SelectDefinition("$GUR");
    while (file.NextDefString(s, "")) ruleImages.push_back(s);

    int64_t triple[3];
    file.SelectDefinition("#GUD");
    while (file.ReadDefNumbers(triple, 3) == 0) {
        int64_t mode = fixed::IntPart(triple[0]);
        int64_t rule = fixed::IntPart(triple[1]);
        int64_t param = fixed::IntPart(triple[2]);
        if (mode < 200 || mode > 299) {
            LogError("%s", JP("定義行#GUD の「画面切替の方法の定義番号」が不正な値です.").c_str());
            break;
        }
        // With two $GUR images, rule 1 picks the second and rule 2 is refused. A bad row ends the
        // reading: rows before it stay, rows after it are dropped.
        if (rule < 0 || rule >= static_cast<int64_t>(ruleImages.size()) || param < 0) {
            LogError("%s", JP("定義行#GUD行 の「ルール画像のファイル番号」が不正な値です.").c_str());
            break;
        }
        // The three lists run in parallel, one index per rule, so they must always grow together.
        m_RuleModes.push_back(static_cast<int>(mode));
        m_RuleFiles.push_back(ruleImages[static_cast<std::size_t>(rule)]);
        m_RuleParams.push_back(IntClamped(triple[2]));
    }
}

void ZGameConfig::LoadSettings(const std::string& fileName) {
    // The fallback is set again after a failed read, so the result does not depend on what the
    // reader left in v. An empty file name yields defaults throughout.
    auto number = [&](const char* key, int64_t def) {
        int64_t v = def;
        if (fileName.empty() || !ZIniFile::GetFixed(fileName, key, v)) v = def;
        return v;
    };
    auto text = [&](const char* key, const std::string& def) {
        std::string v;
        if (fileName.empty() || !ZIniFile::GetString(fileName, key, v)) v = def;
        return v;
    };
    // Can switch full screen on but never off, so a wish set before this call survives a saved 0.
    if (fixed::IntPart(number("System.ScreenMode", fixed::FromInt(m_FullScreenDefault))) != 0)
        FullScreenWanted = true;
    m_TextFont = text("System.TextFont", m_TextFont);
    m_TextFontIsDefault = IntClamped(number("System.TextFontIsDefault", fixed::kOne));
    m_TextSpeed = IntClamped(number("System.TextSpeed", fixed::FromInt(8)), -kTextSpeedLimit, kTextSpeedLimit);
    m_AutoWait = IntClamped(number("System.TextAutoWait", fixed::FromInt(8)), 0, kMaxAutoWait);
    m_CDDrive = text("System.CDDrive", "");
    // SaveSettings writes 1 or 0 here, so the fallback of 2 is a value no saved choice has. The
    // comparison below is on the raw fixed-point number, not its integer part.
    int64_t cd = number("System.CDUse", fixed::FromInt(2));
    CDUseActive = CDUseChosen = cd > 199999999 ? m_CDUseDefault : cd != 0;
    m_SaveLatest = IntClamped(number("System.SaveLatest", 0), kMinSaveLatest, kMaxSaveLatest);
    m_IgnoreSound = text("System.IgnoreSound", "");
    m_MusicMaxVolume = IntClamped(number("System.MusicMaxVolume", fixed::FromInt(-1200)));
    m_VoiceMaxVolume = IntClamped(number("System.VoiceMaxVolume", 0));
    int64_t x = number("System.WindowPosX", kNoPosition);
    // The marker is compared before clamping, and each axis is centred on its own.
    m_WindowLeft = x == kNoPosition ? kCentred : IntClamped(x);
    int64_t y = number("System.WindowPosY", kNoPosition);
    m_WindowTop = y == kNoPosition ? kCentred : IntClamped(y);
    m_SerializeLog = number("Debug.SerializeLog", 0) != 0;
    m_ShowWarning = number("Debug.ShowWarning", 0) != 0;
    SetLogShowWarning(m_ShowWarning);
}

bool ZGameConfig::SaveSettings(const std::string& fileName, bool fullScreen, int windowLeft, int windowTop) {
    // Having no settings file counts as success.
    if (fileName.empty()) return true;
    // One read and one write: a file that cannot be written is said once.
    ZIniFile::Edit f(fileName);
    auto num = [](int i) { return fixed::FromInt(i); };
    f.SetFixed("System.ScreenMode", num(fullScreen ? 1 : 0));
    // The defaults given to the UnlessDefault calls must match the fallbacks in LoadSettings, or a
    // setting left at its default would come back as something else.
    f.SetStringUnlessDefault("System.CDDrive", m_CDDrive, "");
    f.SetStringUnlessDefault("System.TextFont", m_TextFont, m_DefaultFont);
    f.SetFixedUnlessDefault("System.TextFontIsDefault", num(m_TextFontIsDefault), num(1));
    f.SetFixedUnlessDefault("System.TextSpeed", num(m_TextSpeed), num(8));
    f.SetFixedUnlessDefault("System.TextAutoWait", num(m_AutoWait), num(8));
    f.SetStringUnlessDefault("System.IgnoreSound", m_IgnoreSound, "");
    f.SetFixed("System.MusicMaxVolume", num(m_MusicMaxVolume));
    f.SetFixed("System.VoiceMaxVolume", num(m_VoiceMaxVolume));
    // Saves the chosen state, not CDUseActive, and always writes it, since the fallback for this
    // key depends on the game.
    f.SetFixed("System.CDUse", num(CDUseChosen ? 1 : 0));
    f.SetFixed("System.WindowPosX", num(windowLeft));
    f.SetFixed("System.WindowPosY", num(windowTop));
    f.SetFixedUnlessDefault("System.SaveLatest", num(m_SaveLatest), 0);
    f.SetFixedUnlessDefault("Debug.ShowWarning", num(m_ShowWarning ? 1 : 0), 0);
    return f.Save();
}

void ReadVariableDeclarations(ZGamePaths& paths, ZVariableStore& store, bool trace) {
    InstallLineCompiler();
    LogLine(">> " + paths.m_GameDefinition + JP(" の変数宣言を読み込んでいます."));
    ZScriptFile file;
    if (!file.Load(paths.m_GameDefinition, -1)) {
        LogFileNotFound(paths.m_GameDefinition);
        // Nothing was declared: an existing game-variables file must survive.
        paths.m_GameVariablesFile.clear();
        return;
    }
    static const int kCDW = ZCommandTable::IndexOf("CDW");
    static const int kCDG = ZCommandTable::IndexOf("CDG");
    static const int kCDF = ZCommandTable::IndexOf("CDF");
    bool declares = false;
    int command = 0, index = 0;
    while (file.FetchNextLine(command, index, nullptr)) {
        if (command <= 0) continue;
        file.EvaluateLineArguments(index, store);
        if (command != kCDW && command != kCDG && command != kCDF) continue;
        // A CDF line does not count: a definition with local declarations alone has its file name
        // cleared below.
        if (command != kCDF) declares = true;
        for (auto it = file.Argument.rbegin(); it != file.Argument.rend(); ++it) {
            // A count of 0 or less still declares one element; 10 declares ten.
            int count = std::max(1, IntClamped(it->m_Number));
            if (command == kCDW) store.DefineWork(it->m_Text, count);
            else if (command == kCDG) store.DefineGame(it->m_Text, count);
            else store.DefineLocal(it->m_Text, count);
        }
    }
    if (!declares) {
        paths.m_GameVariablesFile.clear();
        return;
    }
    const std::string& name = paths.m_GameVariablesFile;
    // With no file yet the name is kept, so WriteGameVariables can create it.
    if (name.empty() || vld::GetFileKind(name) == vld::FileKind::None) return;
    LogLine(">> " + name + JP(" （システム生成ファイル）を読み込んでいます."));
    ZSerialize s;
    s.SetLog(trace);
    // A file that exists but cannot be read (empty, damaged, a folder) keeps
    // its name: the shutdown puts this run's values in its place, or says
    // why it could not, so the game's values are not lost on every run.
    if (!s.Load(name, 0) || !store.LoadGameScope(s))
        LogError("%s", (name + JP(" （システム生成ファイル）を読み込めません.")).c_str());
}

// Relies on ReadVariableDeclarations having run: a name it cleared makes this return true without
// touching the file on disk.
bool WriteGameVariables(const ZGamePaths& paths, ZVariableStore& store, bool trace) {
    const std::string& name = paths.m_GameVariablesFile;
    if (name.empty()) return true;
    LogLine(">> " + name + JP(" （システム生成ファイル）に書き込んでいます."));
    ZSerialize s;
    s.SetLog(trace);
    s.Clear();
    store.SaveGameScope(s);
    return s.Save(name, false);
}
