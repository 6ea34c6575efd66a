/*
 * Writes small definition, settings and variables files to a temporary folder, has the real
 * readers and writers work on them, and compares the fields, log lines and files that result. Data
 * comes in two stages: the game definition sets fields and defaults through Load, and LoadSettings
 * then lays the player's settings over those defaults, so the definition's defaults have to be in
 * place first. Script variables take a separate path, where the definition declares them and a
 * game variables file carries their values from one store to the next. The fixture holds the
 * paths, config and window values that the tests share, while a second run is played by a new
 * config or store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "FileHelpers.h"
#include "core/GameConfig.h"
#include "core/GamePaths.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/ErrorLog.h"
#include "script/Variables.h"
#include "tests/core/WriteFailure.h"

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// Numbers from GetFixed and the variable store are scaled by this, so a stored 5 is expected as 5
// * kOne.
constexpr int64_t kOne = fixed::kOne;



// The keys of a settings file, in file order.

// A game folder "G" below a temporary base directory.
class GameConfigFixture : public ::testing::Test {
protected:
    // The process id and test name in the folder's name keep tests that run at the same time
    // apart. Removing the folder first matters when an earlier process with the same id left one
    // behind, as its files would be read as this test's input.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vld-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "G");
        // The definition is named relative to this base directory, so "G/Game.VLD" is found below
        // root. The settings and variables files get absolute names instead.
        ZResourceFile::SetBaseDirectory(root.string() + "/");
        ZResourceFile::AddTrustedFolder(root.string() + "/");
        paths.m_GameDefinition = "G/Game.VLD";
        paths.m_GameVariablesFile = (root / "G.SGV").string();
        ini = (root / "G.INI").string();
    }
    // The base directory is static state that outlives the fixture, so it is reset before the
    // folder it points to is removed.
    void TearDown() override {
        ZResourceFile::ResetBaseDirectory();
        fs::remove_all(root);
    }
    void Definition(const std::string& text) { WriteFile(root / "G" / "Game.VLD", text); }
    // The last four arguments are both input and output: a key found in the definition overwrites
    // them, and a missing or refused one leaves the value they came in with.
    void Load() { config.LoadGameFile(paths, cursor, caption, width, height); }

    fs::path root;
    std::string ini;
    ZGamePaths paths;
    ZGameConfig config;
    // These stand for the player's built-in values. Tests of missing or refused keys expect to
    // find them unchanged.
    std::string cursor, caption = "Velandra";
    int width = 640, height = 480;
};

}  // namespace

TEST_F(GameConfigFixture, GameDefinitionKeys) {
    // Three forms are mixed here: a repeated key ($GAB), a list ($GFT, $GUR) and a key with one
    // value more than it needs (#GWS). None of them may log a line.
    Definition(
        "$GSS = \"start.zsn\"\r\n$GOU = \"https://example.org/\"\r\n$GCS = \"c.cur\"\r\n"
        "$GCP = \"Demo\"\r\n#GFS = 1\r\n#GFF = 1\r\n#GFC = 0\r\n#GTA = 2\r\n"
        "$GAB = \"one\"\r\n$GAB = \"two\"\r\n$GFT = \"a.zft\", \"b.zft\"\r\n$GIV = \"v_\"\r\n"
        "#GWS = 800, 600, 7\r\n$GUR = \"r0.bmp\", \"r1.bmp\"\r\n#GUD = 200, 1, 5, 201, 0, 0\r\n");
    ScopedLogCapture cap;
    Load();
    EXPECT_TRUE(cap.Lines().empty());
    EXPECT_EQ(paths.m_StartScript, "start.zsn");
    EXPECT_EQ(paths.m_HomePage, "https://example.org/");
    EXPECT_EQ(cursor, "c.cur");
    EXPECT_EQ(caption, "Demo");
    EXPECT_EQ(config.m_FullScreenDefault, 1);
    EXPECT_EQ(config.m_DefaultFont, JP("ＭＳ 明朝"));
    // No settings are loaded here, so the text font equals the default font that #GFF chose.
    EXPECT_EQ(config.m_TextFont, JP("ＭＳ 明朝"));
    EXPECT_FALSE(config.m_CDUseDefault);
    EXPECT_EQ(config.m_TextQuality, 2);
    // Repeated $GAB lines add up instead of replacing one another: the text opens with a line
    // break, and each piece ends with one.
    EXPECT_EQ(config.m_AboutText, "\r\none\r\ntwo\r\n");
    EXPECT_EQ(paths.m_BitmapFonts, (std::vector<std::string>{"a.zft", "b.zft"}));
    EXPECT_EQ(paths.m_VoicePrefixes, (std::vector<std::string>{"v_"}));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(config.m_RuleModes, (std::vector<int>{200, 201}));
    // #GUD is read in threes: mode, index into the $GUR list, parameter. The first three, 200, 1,
    // 5, pick index 1 and so r1.bmp; the second, 201, 0, 0, pick r0.bmp. The files therefore come
    // out in the order of use, not the order of $GUR.
    EXPECT_EQ(config.m_RuleFiles, (std::vector<std::string>{"r1.bmp", "r0.bmp"}));
    EXPECT_EQ(config.m_RuleParams, (std::vector<int>{5, 0}));
}

// One line too long for the line buffer ends the reading there; the keys
// before it still count and the file is not reported missing.
TEST_F(GameConfigFixture, AnOverlongLineKeepsTheKeysBeforeIt) {
    // The 100000 characters stand between two good keys, so the test can tell a reader that stops
    // there from one that skips the line: $GSS after it has to stay empty.
    Definition("$GCP = \"Demo\"\r\n#GWS = 800, 600\r\n" + std::string(100000, 'x') +
               "\r\n$GSS = \"late.zsn\"\r\n");
    ScopedLogCapture cap;
    Load();
    EXPECT_EQ(caption, "Demo");
    EXPECT_EQ(std::pair(width, height), std::pair(800, 600));
    EXPECT_EQ(paths.m_StartScript, "");
    EXPECT_TRUE(cap.Contains(JP(" 行目が長すぎるため、ここで読み込みを終えました.")));
    EXPECT_FALSE(cap.Contains(JP(" が見つかりません.")));
}

TEST_F(GameConfigFixture, ScreenSizeAndRuleTransitionErrors) {
    const std::string modeError = JP("【エラー】 定義行#GUD の「画面切替の方法の定義番号」が不正な値です.");
    const std::string ruleError = JP("【エラー】 定義行#GUD行 の「ルール画像のファイル番号」が不正な値です.");
    const std::string rules = "$GUR = \"r0.bmp\"\r\n";
    // rules is the number of #GUD triples accepted. Reading stops at the first bad triple but
    // keeps those before it: 200,0,0, 150,0,0, 201,0,0 gives one rule and one message. An
    // unfinished triple, as in 200,0,0, 201, is dropped without a message. A refused screen size
    // leaves 640 by 480 and does not stop the lines after it, whereas a #GWS with a single value
    // does.
    struct Case {
        std::string text;
        int width, height;
        std::size_t rules;
        std::string message;  // "" none; "size" the screen-size error
    } cases[] = {
        {"#GWS = 5000, 600\r\n" + rules + "#GUD = 200,0,0\r\n", 640, 480, 1, "size"},
        {"#GWS = 0, 600\r\n", 640, 480, 0, "size"},
        {"#GWS = 1024\r\n" + rules + "#GUD = 200,0,0\r\n", 640, 480, 0, ""},  // cut short: rules unread
        {rules + "#GUD = 200,0,0, 150,0,0, 201,0,0\r\n", 640, 480, 1, modeError},
        {rules + "#GUD = 150,0,0\r\n", 640, 480, 0, modeError},
        {rules + "#GUD = 200,1,0\r\n", 640, 480, 0, ruleError},
        {rules + "#GUD = 200,0,-1\r\n", 640, 480, 0, ruleError},
        {rules + "#GUD = 200,0,0, 201\r\n", 640, 480, 1, ""},
        {"#GFF = 7\r\n", 640, 480, 0, ""},
    };
    for (const auto& c : cases) {
        Definition(c.text);
        ZGameConfig fresh;
        // Config, width and height all start over, or rules and sizes from the row before would be
        // counted in this one.
        config = fresh;
        width = 640;
        height = 480;
        ScopedLogCapture cap;
        Load();
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(config.m_RuleModes.size(), c.rules) << c.text;
        if (c.message.empty()) {
            EXPECT_TRUE(cap.Lines().empty()) << c.text;
        } else if (c.message == "size") {
            ASSERT_EQ(cap.Lines().size(), 1u) << c.text;
            EXPECT_NE(cap.Lines()[0].find("#GWS"), std::string::npos);
        } else {
            // Comparing the whole list also proves that a bad triple is reported once and that
            // nothing else is logged.
            EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.message}) << c.text;
        }
        // An unknown font number uses the first face.
        EXPECT_EQ(config.m_DefaultFont, JP("ＭＳ ゴシック"));
    }
}

// Definition is not called, so the game folder exists without its Game.VLD. The message names the
// relative path, as it stands in paths.
TEST_F(GameConfigFixture, MissingGameDefinitionKeepsDefaults) {
    ScopedLogCapture cap;
    Load();
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{JP("【エラー】 ファイル G/Game.VLD が見つかりません.")});
    EXPECT_EQ(caption, "Velandra");
    EXPECT_EQ(width, 640);
    EXPECT_EQ(paths.m_StartScript, "");
}

TEST_F(GameConfigFixture, DefaultRunWritesOnlyTheAlwaysWrittenKeys) {
    config.LoadSettings(ini);  // no file: the defaults
    EXPECT_EQ(config.m_TextSpeed, 8);
    EXPECT_EQ(config.m_AutoWait, 8);
    EXPECT_EQ(config.m_MusicMaxVolume, -1200);
    EXPECT_EQ(config.m_WindowLeft, ZGameConfig::kCentred);
    EXPECT_EQ(config.m_WindowTop, ZGameConfig::kCentred);
    EXPECT_TRUE(config.CDUseActive);
    EXPECT_FALSE(config.FullScreenWanted);
    // The arguments after the file name are the full-screen state and the window's left and top.
    // They come from the caller and not from the config, so the file gets 12 and -34 although
    // m_WindowLeft is still kCentred.
    config.SaveSettings(ini, false, 12, -34);
    EXPECT_EQ(Keys(ini), AlwaysWrittenKeys());
    int64_t v = 0;
    ASSERT_TRUE(ZIniFile::GetFixed(ini, "System.WindowPosY", v));
    EXPECT_EQ(v, -34 * kOne);
    ASSERT_TRUE(ZIniFile::GetFixed(ini, "System.MusicMaxVolume", v));
    EXPECT_EQ(v, -1200 * kOne);

    // Read back, the same run writes the same file.
    ZGameConfig again;
    again.LoadSettings(ini);
    EXPECT_EQ(again.m_WindowLeft, 12);
    std::string before = ReadFile(ini);
    again.SaveSettings(ini, false, 12, -34);
    // Equal bytes show that loading and saving neither add keys nor change their order or number
    // format.
    EXPECT_EQ(ReadFile(ini), before);

    // No usable folder: nothing is read or written.
    ZGameConfig none;
    // An empty name stands for having no settings file: loading leaves the defaults, and saving
    // simply has to return.
    none.LoadSettings("");
    EXPECT_EQ(none.m_TextSpeed, 8);
    none.SaveSettings("", true, 0, 0);
}

// The delay is speed * speed / 4 in whole numbers, so 5 gives 25 / 4 = 6 and -3 gives 9 / 4 = 2.
// The square has to fit a 32-bit int: 46340 squared is 2147395600, which fits, while 46341 squared
// is 2147488281, above the limit of 2147483647. Larger speeds of either sign are therefore cut to
// 46340, keeping the sign.
TEST_F(GameConfigFixture, TextSpeedIsTheSettingsIntegerPartCutOnlyWhereTheDelayWouldOverflow) {
    struct Case {
        const char* written;  // the settings line's value
        int speed;            // as read
        int delay;            // its letter delay: speed squared / 4
        const char* kept;     // written back (none: the default, removed)
    } cases[] = {
        {"5", 5, 6, "5"},
        {"14", 14, 49, "14"},
        {"20", 20, 100, "20"},                 // beyond the dialog's range: kept
        {"300.75", 300, 22500, "300"},
        {"-3", -3, 2, "-3"},
        {"46340", 46340, 536848900, "46340"},  // the largest square that fits
        {"46341", 46340, 536848900, "46340"},
        {"99999999", 46340, 536848900, "46340"},
        {"-50000", -46340, 536848900, "-46340"},
        {"8", 8, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        WriteFile(ini, std::string("System.TextSpeed=") + c.written + "\r\n");
        // This local config hides the fixture's member, so each row starts from the defaults.
        ZGameConfig config;
        config.LoadSettings(ini);
        EXPECT_EQ(config.m_TextSpeed, c.speed);
        EXPECT_EQ(config.GetTextDelay(), c.delay);
        config.SaveSettings(ini, false, 0, 0);
        std::string value;
        // The default speed 8 has to be absent after saving although the file held it before:
        // saving removes the key instead of leaving the old line.
        EXPECT_EQ(ZIniFile::GetString(ini, "System.TextSpeed", value), c.kept != nullptr);
        if (c.kept) EXPECT_EQ(value, c.kept);
    }
}

TEST_F(GameConfigFixture, ChangedSettingsAreWrittenAndDefaultsRemoved) {
    // Script values share this file with the settings, so saving has to change single keys and
    // leave lines such as Game.Score alone.
    WriteFile(ini, "System.TextSpeed=5\r\nGame.Score=7\r\nSystem.SaveLatest=3\r\n");
    config.LoadSettings(ini);
    EXPECT_EQ(config.m_TextSpeed, 5);
    EXPECT_EQ(config.GetTextDelay(), 6);
    config.m_TextSpeed = 8;  // back to the default: the key goes
    config.m_AutoWait = 3;
    config.m_TextFont = JP("ＭＳ 明朝");
    config.m_ShowWarning = true;
    // The config was loaded without a screen mode; the true passed here is what becomes
    // System.ScreenMode=1.
    config.SaveSettings(ini, true, 0, 0);
    std::vector<std::string> keys = Keys(ini);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "System.TextSpeed"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Game.Score"), 1);  // script values stay
    std::string s;
    ASSERT_TRUE(ZIniFile::GetString(ini, "System.TextFont", s));
    EXPECT_EQ(s, JP("ＭＳ 明朝"));
    int64_t v = 0;
    ASSERT_TRUE(ZIniFile::GetFixed(ini, "System.ScreenMode", v));
    EXPECT_EQ(v, kOne);
    ASSERT_TRUE(ZIniFile::GetFixed(ini, "System.TextAutoWait", v));
    EXPECT_EQ(v, 3 * kOne);
    ASSERT_TRUE(ZIniFile::GetFixed(ini, "Debug.ShowWarning", v));
    EXPECT_EQ(v, kOne);
    // The warning switch belongs to the log and outlives this config, so it is turned off for the
    // tests that follow.
    SetLogShowWarning(false);

    // The game's default font is never written.
    config.m_TextFont = config.m_DefaultFont;
    // The save before this one wrote System.TextFont, so the key has to be removed here, not
    // merely left out.
    config.SaveSettings(ini, true, 0, 0);
    EXPECT_FALSE(ZIniFile::GetString(ini, "System.TextFont", s));
}

TEST_F(GameConfigFixture, SettingValuesAreClampedAndInterpreted) {
    // Each row has one settings line, and the other columns hold the defaults. For System.CDUse, 0
    // turns the CD off against a default of on, 1 turns it on against a default of off, and 2
    // stays off with a default of off. Out-of-range numbers are cut to a limit: SaveLatest 500
    // becomes 99 and -7 becomes -1.
    struct Case {
        std::string line;
        bool cdDefault;
        int speed, wait, latest, left;
        bool cd, full;
    } cases[] = {
        {"System.TextSpeed=99", true, 99, 8, 0, ZGameConfig::kCentred, true, false},
        {"System.TextSpeed=-3", true, -3, 8, 0, ZGameConfig::kCentred, true, false},
        {"System.TextAutoWait=99999999999", true, 8, ZGameConfig::kMaxAutoWait, 0, ZGameConfig::kCentred, true, false},
        {"System.SaveLatest=500", true, 8, 8, 99, ZGameConfig::kCentred, true, false},
        {"System.SaveLatest=-7", true, 8, 8, -1, ZGameConfig::kCentred, true, false},
        {"System.WindowPosX=1000000000", true, 8, 8, 0, ZGameConfig::kCentred, true, false},
        {"System.WindowPosX=30", true, 8, 8, 0, 30, true, false},
        {"System.WindowPosX=-99999999999", true, 8, 8, 0, INT32_MIN, true, false},
        {"System.CDUse=2", false, 8, 8, 0, ZGameConfig::kCentred, false, false},
        {"System.CDUse=0", true, 8, 8, 0, ZGameConfig::kCentred, false, false},
        {"System.CDUse=1", false, 8, 8, 0, ZGameConfig::kCentred, true, false},
        {"System.ScreenMode=1", true, 8, 8, 0, ZGameConfig::kCentred, true, true},
    };
    for (const auto& c : cases) {
        WriteFile(ini, c.line + "\r\n");
        ZGameConfig cfg;
        // The game's default has to be set before LoadSettings, which works out CDUseActive and
        // CDUseChosen from it while loading.
        cfg.m_CDUseDefault = c.cdDefault;
        cfg.LoadSettings(ini);
        EXPECT_EQ(cfg.m_TextSpeed, c.speed) << c.line;
        EXPECT_EQ(cfg.m_AutoWait, c.wait) << c.line;
        EXPECT_EQ(cfg.m_SaveLatest, c.latest) << c.line;
        EXPECT_EQ(cfg.m_WindowLeft, c.left) << c.line;
        EXPECT_EQ(cfg.CDUseActive, c.cd) << c.line;
        EXPECT_EQ(cfg.CDUseChosen, c.cd) << c.line;
        EXPECT_EQ(cfg.FullScreenWanted, c.full) << c.line;
        // This matters most for the row cut to kMaxAutoWait, where a wait too large for its type
        // could turn negative.
        EXPECT_GE(cfg.GetAutoWait(), 0) << c.line;
    }
    // The game's full-screen default stands in for a missing screen mode.
    fs::remove(ini);
    ZGameConfig cfg;
    cfg.m_FullScreenDefault = 1;
    cfg.LoadSettings(ini);
    EXPECT_TRUE(cfg.FullScreenWanted);
}

TEST_F(GameConfigFixture, VariableDeclarationsAndTheGameVariablesFile) {
    // The number in brackets is the element count: #w[3] has three and #g[5] has indexes 0 to 4. A
    // name without brackets has one element, and so does #l[0].
    Definition("#GWS = 640, 480\r\n@CDW #w[3], $s\r\n@CDG #g[5], #h\r\n@CDF #l[0]\r\n@CWT 1\r\n");
    {
        // Each store stands for one run of the game. This one ends with its block, so the 42 found
        // by the next can only have come through the file.
        ZVariableStore store;
        ReadVariableDeclarations(paths, store, false);
        EXPECT_EQ(store.WorkScope().Find("#w")->Numbers.size(), 3u);
        EXPECT_EQ(store.WorkScope().Find("$s")->Strings.size(), 1u);
        EXPECT_EQ(store.GameScope().Find("#g")->Numbers.size(), 5u);
        EXPECT_EQ(store.CurrentLocalScope().Find("#l")->Numbers.size(), 1u);
        EXPECT_FALSE(paths.m_GameVariablesFile.empty());  // no file yet: not an error
        store.SetNumberAt(42 * kOne, "#g", 4);
        WriteGameVariables(paths, store, false);
    }
    ASSERT_TRUE(fs::exists(paths.m_GameVariablesFile));
    {
        ZVariableStore store;
        ReadVariableDeclarations(paths, store, false);
        EXPECT_EQ(store.GetNumber(ZValue::Reference("#g", 4)), 42 * kOne);
    }
    // A file that exists but cannot be read is said, and this run's values
    // take its place at shutdown; one that is a folder cannot be replaced,
    // and the write says so.
    const std::string sgv = paths.m_GameVariablesFile;
    // replaced tells whether a write can put a new file in the damaged one's place. It decides the
    // expected message, the result of the write and the value the next run reads.
    struct Damage {
        const char* what;
        std::function<void()> make;
        bool replaced;
    } damages[] = {
        {"empty", [&] { WriteFile(sgv, ""); }, true},
        {"garbage", [&] { WriteFile(sgv, "garbage"); }, true},
        {"a folder", [&] { fs::create_directories(sgv); }, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // The row before may have left a file or a folder under this name, and either would get in
        // the way of making the next one.
        fs::remove_all(sgv);
        d.make();
        {
            ZVariableStore store;
            ScopedLogCapture cap;
            ReadVariableDeclarations(paths, store, false);
            EXPECT_TRUE(cap.Contains(sgv + JP(" （システム生成ファイル）を読み込めません.")));
            // The name has to survive a failed read, since the write below uses it to replace the
            // damaged file.
            EXPECT_EQ(paths.m_GameVariablesFile, sgv);
            EXPECT_EQ(store.GetNumber(ZValue::Reference("#g", 4)), 0);
            store.SetNumberAt(43 * kOne, "#g", 4);
            bool written = false;
            EXPECT_EQ(CannotWriteLinesOf([&] { written = WriteGameVariables(paths, store, false); }),
                      d.replaced ? std::vector<std::string>{}
                                 : std::vector<std::string>{CannotWriteLine(sgv, EISDIR)});
            EXPECT_EQ(written, d.replaced);
        }
        // Another store plays the next run: it finds 43 where the file was replaced, and 0 where
        // the folder still stands in its place.
        ZVariableStore store;
        ReadVariableDeclarations(paths, store, false);
        EXPECT_EQ(store.GetNumber(ZValue::Reference("#g", 4)), d.replaced ? 43 * kOne : 0);
    }
    fs::remove_all(sgv);
    // Without @CDW and @CDG the file is neither read nor written.
    paths.m_GameVariablesFile = (root / "G.SGV").string();
    Definition("@CDF #l\r\n");
    ZVariableStore store;
    ReadVariableDeclarations(paths, store, false);
    // Reading the declarations clears the name itself when no variable needs the file, which is
    // why it was set again just before.
    EXPECT_EQ(paths.m_GameVariablesFile, "");
}

// The settings and the game variables at the end of a run, on a full disk and
// over a file its owner made read-only: the file stays as it was, and one
// line (not one per key) names it and the reason, on stderr and in the kit's
// error log.
TEST_F(GameConfigFixture, SettingsAndGameVariablesThatCannotBeWrittenAreSaidOnceAndKept) {
    Definition("@CDG #g[2]\r\n");
    ZVariableStore store;
    ReadVariableDeclarations(paths, store, false);
    // Several keys are due to be written, so a message per key would show up as extra lines.
    config.m_TextSpeed = 5;
    config.m_CDDrive = "E:";
    struct Case {
        const char* what;
        std::string file;
        std::function<bool()> write;
    } writers[] = {
        {"settings", ini, [&] { return config.SaveSettings(ini, true, 10, 20); }},
        {"game variables", paths.m_GameVariablesFile, [&] { return WriteGameVariables(paths, store, false); }},
    };
    // Both writers go through both failures and have to behave alike: return false, report one
    // line with the system's reason, and leave the old content in place.
    for (const Case& w : writers) {
        for (bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(w.what) + (readOnly ? ", read-only" : ", full disk"));
            WriteFile(w.file, "Game.Score=7\r\n");
            fs::permissions(w.file, fs::perms(readOnly ? 0444 : 0644));
            // Emptied before each write, so that LastMessage cannot return the line of the pass
            // before.
            CErrorLog::Clear();
            bool written = true;
            {
                // The full disk lasts to the end of this block. It has to be over before the
                // test's own WriteFile prepares the next pass.
                std::optional<ScopedFullDisk> full;
                if (!readOnly) full.emplace();
                EXPECT_EQ(CannotWriteLinesOf([&] { written = w.write(); }),
                          std::vector<std::string>{CannotWriteLine(w.file, readOnly ? EACCES : ENOSPC)});
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(CErrorLog::LastMessage(), CannotWriteLine(w.file, readOnly ? EACCES : ENOSPC));
            EXPECT_EQ(ReadFile(w.file), "Game.Score=7\r\n");
            // Write permission is given back for the next WriteFile on this name and for the final
            // write, which has to succeed.
            fs::permissions(w.file, fs::perms(0644));
        }
        // Once it can be written, it is, and nothing is said.
        bool written = false;
        EXPECT_EQ(CannotWriteLinesOf([&] { written = w.write(); }), std::vector<std::string>{});
        EXPECT_TRUE(written);
        // The bytes must have changed, which shows that the earlier failures did not stop a later
        // write from going through.
        EXPECT_NE(ReadFile(w.file), "Game.Score=7\r\n");
    }
    // Reading one setting back proves that the last save stored the config's values and did not
    // just alter the file.
    int64_t speed = 0;
    EXPECT_TRUE(ZIniFile::GetFixed(ini, "System.TextSpeed", speed));
    EXPECT_EQ(speed, 5 * kOne);
}
