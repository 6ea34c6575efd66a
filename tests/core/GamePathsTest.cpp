#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FileHelpers.h"
#include "core/GamePaths.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace fs = std::filesystem;
using testfiles::WriteFile;

namespace {


// A program folder (with a game folder), a current directory and a data home
// of its own, all below one temporary folder; cwd and $XDG_DATA_HOME are put
// back afterwards.
class GamePathsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vld-paths-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "prog" / "Foo");
        fs::create_directories(root / "run");
        oldCwd = fs::current_path();
        fs::current_path(root / "run");
        const char* x = std::getenv("XDG_DATA_HOME");
        hadXdg = x != nullptr;
        if (x) oldXdg = x;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        WriteFile(root / "prog" / "Foo" / "Game.VLD", "$GCP = \"x\"\r\n");
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        if (hadXdg) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        ZResourceFile::ResetBaseDirectory();
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::remove_all(root);
    }
    std::string Prog(const std::string& name) const { return (root / "prog" / name).string(); }

    fs::path root, oldCwd;
    bool hadXdg = false;
    std::string oldXdg;
};

}  // namespace

TEST(GamePathsNames, SplitProgramPath) {
    struct Case { const char* path; const char* folder; const char* program; const char* game; } cases[] = {
        {"/games/Foo.exe", "/games/", "Foo.", "Foo"},
        {"/games/mygame", "/games/", "mygame.", "mygame"},       // no dot: the whole name
        {"/games/a.b.bin", "/games/", "a.b.", "a.b"},
        {"/g.d/prog", "/g.d/", "prog.", "prog"},                  // a dot in a folder is no cut
        {"/games/mygame.", "/games/", "mygame.", "mygame"},       // a first argument's form
        {"/games/.hidden", "/games/", ".hidden.", ".hidden"},
    };
    for (const auto& c : cases) {
        ZProgramNames n = SplitProgramPath(c.path);
        EXPECT_EQ(n.folder, c.folder) << c.path;
        EXPECT_EQ(n.programName, c.program) << c.path;
        EXPECT_EQ(n.gameFolderName, c.game) << c.path;
    }
}

TEST_F(GamePathsFixture, FirstArgumentNamingAGameTakesTheProgramsPlace) {
    WriteFile(root / "prog" / "Other.DAT", "x");
    WriteFile(root / "prog" / "notes.txt", "x");
    const std::string prog = (root / "prog").string();
    struct Case { std::string arg; std::string expected; } cases[] = {
        {"../prog/Foo", prog + "/Foo."},
        {"../prog/Foo/", prog + "/Foo."},
        {prog + "/Other.DAT", prog + "/Other."},
        {"../prog/notes.txt", prog + "/velandra"},  // neither: the program itself
        {"", prog + "/velandra"},
        {"../prog/missing", prog + "/velandra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZGamePaths::ProgramPathFromArguments("../prog/./velandra", c.arg), c.expected) << c.arg;
}

TEST_F(GamePathsFixture, GameFilesAndSystemFilesOfAProgram) {
    WriteFile(root / "prog" / "Foo" / "Game.ZSV", "#X = 1\r\n");
    WriteFile(root / "prog" / "foo.htm", "help");
    WriteFile(root / "prog" / "Foo.TXT", "help");
    ZGamePaths paths;
    EXPECT_EQ(paths.Init(Prog("Foo.exe")), (root / "prog").string() + "/");
    EXPECT_EQ(ZResourceFile::BaseDirectory(), (root / "prog").string() + "/");
    EXPECT_EQ(paths.m_ProgramName, "Foo.");
    EXPECT_EQ(paths.m_GameFolderName, "Foo");
    EXPECT_EQ(paths.m_GameDefinition, "Foo/Game.VLD");
    EXPECT_EQ(paths.m_SaveScreenDefinition, "Foo/Game.ZSV");
    EXPECT_EQ(paths.m_MenuDefinition, "");
    // HTM comes before TXT, whatever the case of the name on disk.
    EXPECT_EQ(paths.m_HelpKind, ZGamePaths::HelpHtm);
    EXPECT_EQ(paths.m_HelpFile, (root / "prog" / "foo.htm").string());

    // The current directory is usable: the stem is absolute.
    const std::string stem = (root / "run").string() + "/Foo.";
    EXPECT_EQ(paths.m_SystemFileStem, stem);
    paths.MakeSystemFileNames();
    EXPECT_EQ(paths.m_SettingsFile, stem + "INI");
    EXPECT_EQ(paths.m_GameVariablesFile, stem + "SGV");
    EXPECT_EQ(paths.m_ReadMarksFile, "");  // the built-in menu has no item 33
    EXPECT_TRUE(fs::exists(root / "run" / "Foo.INI"));  // the usability test leaves it behind

    struct Slot { int slot; std::string name; } slots[] = {
        {0, stem + "S00"}, {7, stem + "S07"}, {99, stem + "S99"}, {100, ""}, {-1, ""},
    };
    for (const auto& s : slots) EXPECT_EQ(paths.SlotFileName(s.slot), s.name) << s.slot;
}

TEST_F(GamePathsFixture, MenuWithItem33KeepsReadMarks) {
    WriteFile(root / "prog" / "Foo" / "Game.ZMN",
              "$MNS = \"File\", \".Skip\", \".Quit\"\r\n#MNF = 0, 33, 15\r\n");
    ZGamePaths paths;
    paths.Init(Prog("Foo.bin"));
    EXPECT_EQ(paths.m_MenuDefinition, "Foo/Game.ZMN");
    EXPECT_TRUE(paths.MenuDefines(33));
    EXPECT_TRUE(paths.MenuDefines(15));
    EXPECT_FALSE(paths.MenuDefines(0));
    paths.MakeSystemFileNames();
    EXPECT_EQ(paths.m_ReadMarksFile, paths.m_SystemFileStem + "IPL");
}

TEST_F(GamePathsFixture, ReadOnlySettingsMoveTheSystemFilesToTheDataFolder) {
    WriteFile(root / "run" / "Foo.INI", "System.TextSpeed=5\r\n");
    fs::permissions(root / "run" / "Foo.INI", fs::perms::owner_read | fs::perms::group_read);
    ZGamePaths paths;
    paths.Init(Prog("Foo.exe"));
    const std::string stem = (root / "data" / "VLD").string() + "/Foo.";
    EXPECT_EQ(paths.m_SystemFileStem, stem);
    EXPECT_TRUE(fs::is_directory(root / "data" / "VLD"));
    paths.MakeSystemFileNames();
    EXPECT_EQ(paths.m_SettingsFile, stem + "INI");
    EXPECT_EQ(paths.SlotFileName(3), stem + "S03");
}

TEST_F(GamePathsFixture, NoUsableFolderKeepsNoSystemFiles) {
    // A folder where the settings file would be, and a data home below a file.
    fs::create_directories(root / "run" / "Foo.INI");
    WriteFile(root / "blocker", "x");
    setenv("XDG_DATA_HOME", (root / "blocker").c_str(), 1);
    ZGamePaths paths;
    paths.Init(Prog("Foo.exe"));
    EXPECT_EQ(paths.m_SystemFileStem, "");
    paths.MakeSystemFileNames();
    EXPECT_EQ(paths.m_SettingsFile, "");
    EXPECT_EQ(paths.m_GameVariablesFile, "");
    EXPECT_EQ(paths.SlotFileName(0), "");  // slots are refused, never written beside the program
}

TEST(GamePathsOpen, OnlyWebAddressesAreHandedToTheDesktop) {
    ZGamePaths paths;
    EXPECT_FALSE(paths.OpenHelp());      // no help file found
    EXPECT_FALSE(paths.OpenHomePage());  // no $GOU
    for (const char* address : {"file:///bin/sh", "/usr/bin/xterm", "javascript:x", "httpx://a"}) {
        paths.m_HomePage = address;
        ScopedLogCapture cap;
        EXPECT_FALSE(paths.OpenHomePage()) << address;
        EXPECT_EQ(cap.Lines().size(), 1u) << address;
    }
}
