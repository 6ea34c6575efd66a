#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FileHelpers.h"
#include "core/GamePaths.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/ErrorLog.h"
#include "tests/core/HeadlessPlayer.h"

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
        // The locks between running copies, of this test alone.
        fs::create_directories(root / "locks");
        const char* r = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime = r != nullptr;
        if (r) oldRuntime = r;
        setenv("XDG_RUNTIME_DIR", (root / "locks").c_str(), 1);
        WriteFile(root / "prog" / "Foo" / "Game.VLD", "$GCP = \"x\"\r\n");
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        if (hadXdg) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        if (hadRuntime) setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        ZResourceFile::ResetBaseDirectory();
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::remove_all(root);
    }
    std::string Prog(const std::string& name) const { return (root / "prog" / name).string(); }

    fs::path root, oldCwd;
    bool hadXdg = false, hadRuntime = false;
    std::string oldXdg, oldRuntime;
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

TEST_F(GamePathsFixture, EveryWayOfNamingOneGameGivesOneIdentity) {
    WriteFile(root / "prog" / "Arc.dat", "x");
    fs::create_directories(root / "prog" / "Bar");
    fs::create_directories(root / "links");
    fs::create_directory_symlink(root / "prog" / "Foo", root / "links" / "Game");
    fs::create_directory_symlink(root / "prog", root / "proglink");
    const std::string prog = (root / "prog").string();
    const std::string foo = fs::canonical(root / "prog" / "Foo").string();
    const std::string arc = fs::canonical(root / "prog" / "Arc.dat").string();
    const std::string none = fs::canonical(root / "prog").string() + "/None";
    // argv[0] and the first argument, run from root/run.
    struct Case { std::string argv0; std::string arg; std::string game; } cases[] = {
        {"velandra", prog + "/Foo", foo},
        {"velandra", prog + "/Foo/", foo},                        // trailing slash
        {"velandra", "../prog/Foo", foo},                         // relative
        {"velandra", "../links/Game", foo},                       // a linked folder
        {prog + "/Foo.bin", "", foo},                             // a program beside the folder
        {(root / "proglink").string() + "/Foo.exe", "", foo},     // ... in a linked folder
        {prog + "/foo.bin", "", foo},                             // the reader's case rule
        {"velandra", prog + "/Arc.dat", arc},
        {"velandra", "../proglink/Arc.dat", arc},
        {prog + "/Arc", "", arc},                                 // a program without a dot
        {prog + "/None.exe", "", none},                           // no game: the name it would have
        {(root / "proglink").string() + "/None.bin", "", none},
        {"velandra", prog + "/Bar", fs::canonical(root / "prog" / "Bar").string()},
    };
    for (const auto& c : cases) {
        const std::string program = ZGamePaths::ProgramPathFromArguments(c.argv0, c.arg);
        EXPECT_EQ(ZGamePaths::GameIdentity(program), c.game) << c.argv0 << " " << c.arg;
    }
}

namespace {

// What `look` finds as a user who is not the owner of the test's files: tests
// run as root drop to nobody in a child process, since root may read and write
// any folder. "skip" when that is not possible.
std::string AsOtherUser(const std::function<std::string()>& look) {
    if (::geteuid() != 0) return look();
    int fds[2];
    if (::pipe(fds) != 0) return "skip";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = "skip";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) out = look();
        ssize_t ignored = ::write(fds[1], out.data(), out.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

// Why a first argument cannot be the game, as seen by another user.
std::string ProblemForOtherUser(const std::string& path) {
    return AsOtherUser([&] { return ZGamePaths::GameArgumentProblem(path); });
}

}  // namespace

TEST_F(GamePathsFixture, FirstArgumentThatNamesNoReadableGameHasAReason) {
    const fs::path prog = root / "prog";
    fs::create_directories(prog / "Empty");  // a game folder without Game.VLD is still a game
    WriteFile(prog / "Arc.DAT", "x");
    WriteFile(prog / "notes.txt", "x");
    struct Case { std::string arg; std::string problem; } cases[] = {
        {(prog / "Foo").string(), ""},
        {"../prog/Foo/", ""},
        {(prog / "Empty").string(), ""},
        {(prog / "Arc.DAT").string(), ""},
        {(prog / "nosuchgame").string(), "No such file or directory"},
        {(prog / "nosuch" / "game").string(), "No such file or directory"},
        {(prog / "notes.txt").string(), "Neither a folder nor a .dat archive"},
        {(prog / "notes.txt" / "x").string(), "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZGamePaths::GameArgumentProblem(c.arg), c.problem) << c.arg;
}

TEST_F(GamePathsFixture, FirstArgumentTheUserMayNotReadIsPermissionDenied) {
    const fs::path prog = root / "prog";
    WriteFile(prog / "Locked.dat", "x");
    fs::create_directories(prog / "Locked");
    fs::create_directories(prog / "Shut");
    fs::create_directories(prog / "Hidden" / "Game");
    fs::permissions(root, fs::perms(0755));
    fs::permissions(prog / "Locked.dat", fs::perms::none);
    fs::permissions(prog / "Locked", fs::perms::none);
    fs::permissions(prog / "Shut", fs::perms(0644));  // listed but not entered
    fs::permissions(prog / "Hidden", fs::perms::none);
    struct Case { fs::path arg; std::string problem; } cases[] = {
        {prog / "Locked", "Permission denied"},
        {prog / "Locked.dat", "Permission denied"},
        {prog / "Shut", "Permission denied"},
        {prog / "Hidden" / "Game", "Permission denied"},  // a folder on the way
        {prog / "Foo", ""},
    };
    std::vector<std::string> problems;
    for (const auto& c : cases) problems.push_back(ProblemForOtherUser(c.arg.string()));
    for (const char* name : {"Locked.dat", "Locked", "Shut", "Hidden"})
        fs::permissions(prog / name, fs::perms::owner_all);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (problems[i] == "skip") GTEST_SKIP() << "cannot test as another user";
        EXPECT_EQ(problems[i], cases[i].problem) << cases[i].arg;
    }
}

TEST_F(GamePathsFixture, OnlyTheSoleUserOfTheGeneratedFilesRemovesTheirTemporaries) {
    // Two games, one name: run from one folder, their generated files are the same.
    WriteFile(root / "prog2" / "Foo" / "Game.VLD", "$GCP = \"y\"\r\n");
    const fs::path stale = root / "run" / "Foo.INI.tmpAbC123";
    {
        // A lock belongs to its open file: two holders in one process exclude
        // each other as two processes do.
        auto first = std::make_unique<ZGamePaths>();
        first->Init(Prog("Foo.exe"));
        WriteFile(stale, "x");
        EXPECT_EQ(first->LockSystemFiles(), 1);  // alone: an earlier run's leftover
        EXPECT_FALSE(fs::exists(stale));
        WriteFile(stale, "x");  // the first game writes its settings now
        ZGamePaths second;
        second.Init((root / "prog2" / "Foo.exe").string());
        ASSERT_EQ(second.m_SystemFileStem, first->m_SystemFileStem);
        EXPECT_EQ(second.LockSystemFiles(), 0);
        EXPECT_TRUE(fs::exists(stale));
        // While any user is left, a start removes nothing.
        first.reset();
        ZGamePaths third;
        third.Init(Prog("Foo.exe"));
        EXPECT_EQ(third.LockSystemFiles(), 0);
        EXPECT_TRUE(fs::exists(stale));
    }
    // Once all have ended, what is left is stale.
    ZGamePaths last;
    last.Init(Prog("Foo.exe"));
    EXPECT_EQ(last.LockSystemFiles(), 1);
    EXPECT_FALSE(fs::exists(stale));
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

// With no folder to write in, the start says so once, naming each folder (or
// file in the way) it tried and why, and the game runs without the files.
TEST_F(GamePathsFixture, NoUsableFolderKeepsNoSystemFilesAndSaysWhyOnce) {
    const std::string run = (root / "run").string(), data = (root / "data").string();
    WriteFile(root / "blocker", "x");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a folder in the way, a data home below a file",
         [&] {
             fs::create_directories(root / "run" / "Foo.INI");
             setenv("XDG_DATA_HOME", (root / "blocker").c_str(), 1);
         },
         run + "/Foo.INI: Is a directory; " + (root / "blocker").string() + "/VLD: Not a directory"},
        {"read-only settings in both",
         [&] {
             WriteFile(root / "run" / "Foo.INI", "x");
             fs::create_directories(root / "data" / "VLD");
             WriteFile(root / "data" / "VLD" / "Foo.INI", "x");
             fs::permissions(root / "run" / "Foo.INI", fs::perms(0444));
             fs::permissions(root / "data" / "VLD" / "Foo.INI", fs::perms(0444));
         },
         run + "/Foo.INI: read-only; " + data + "/VLD/Foo.INI: read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "run" / "Foo.INI");
        fs::remove_all(root / "data");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        c.make();
        const std::string line = "velandra: no folder to write settings and saves in (" + c.why +
                                 "); the game runs without settings, game variables, read marks and saves";
        ZGamePaths paths;
        CErrorLog::Clear();
        testing::internal::CaptureStderr();
        paths.Init(Prog("Foo.exe"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + "\n");
        EXPECT_EQ(CErrorLog::LastMessage(), line);
        EXPECT_EQ(paths.m_SystemFileStem, "");
        paths.MakeSystemFileNames();
        EXPECT_EQ(paths.m_SettingsFile, "");
        EXPECT_EQ(paths.m_GameVariablesFile, "");
        EXPECT_EQ(paths.SlotFileName(0), "");  // slots are refused, never written beside the program
        EXPECT_EQ(paths.SlotBaseName(0), "Foo.S00");
    }
    fs::remove_all(root / "run" / "Foo.INI");
    fs::remove_all(root / "data");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ZGamePaths usable;
    testing::internal::CaptureStderr();
    usable.Init(Prog("Foo.exe"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(usable.m_SystemFileStem, run + "/Foo.");
}

// The case of a user who may write neither in the current folder nor below
// the data home's folder: each is named with the system's reason.
TEST_F(GamePathsFixture, FoldersTheUserMayNotWriteInAreNamedWithTheReason) {
    const std::string run = (root / "run").string();
    fs::create_directories(root / "shut");
    setenv("XDG_DATA_HOME", (root / "shut" / "data").c_str(), 1);
    fs::permissions(root, fs::perms(0755));
    fs::permissions(root / "run", fs::perms(0555));
    fs::permissions(root / "shut", fs::perms(0555));
    std::string why;
    const std::string stem = AsOtherUser([&] {
        const std::string found = ZGamePaths::ChooseSystemFolder("Foo.", &why);
        return found.empty() ? why : "found " + found;
    });
    fs::permissions(root / "shut", fs::perms::owner_all);
    if (stem == "skip") GTEST_SKIP() << "cannot test as another user";
    EXPECT_EQ(stem, run + ": Permission denied; " + (root / "shut" / "data" / "VLD").string() +
                        ": Permission denied");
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

namespace {

// The player's start up to its window, for two games of one name run from one
// folder: the other game runs in a child process until told to end.
class StartUpCleanupTest : public HeadlessPlayerTest {
protected:
    void SetUp() override {
        EnterTempFolder("vld-startlock");
        for (const char* where : {"a", "b"})
            WriteFile(m_Dir / where / "mygame" / "Game.VLD", "$GCP = \"x\"\r\n");
        const char* r = std::getenv("XDG_RUNTIME_DIR");
        m_HadRuntime = r != nullptr;
        if (r) m_OldRuntime = r;
        setenv("XDG_RUNTIME_DIR", m_Dir.c_str(), 1);
    }
    void TearDown() override {
        EndOther();
        if (m_HadRuntime) setenv("XDG_RUNTIME_DIR", m_OldRuntime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        ShutDownPlayer();
    }
    void Start(const fs::path& game) {
        InstallBackend();
        InitCommandLine(game);
        g_System.SystemEarlyInit();
    }
    // False when the child did not get as far as its window.
    bool StartOther(const fs::path& game) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return false;
        m_Other = ::fork();
        if (m_Other == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            Start(game);
            char c = 1;
            if (::write(ready[1], &c, 1) == 1) (void)!::read(go[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_Go = go[1];
        char c = 0;
        const bool started = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return started;
    }
    void EndOther() {
        if (m_Other <= 0) return;
        ::close(m_Go);  // the child's read returns
        ::waitpid(m_Other, nullptr, 0);
        m_Other = -1;
    }

    pid_t m_Other = -1;
    int m_Go = -1;
    bool m_HadRuntime = false;
    std::string m_OldRuntime;
};

TEST_F(StartUpCleanupTest, AStartLeavesTheTemporaryOfARunningGameWithTheSameFiles) {
    ASSERT_TRUE(StartOther(m_Dir / "a" / "mygame"));
    // The other game is writing its settings through a named temporary file.
    const fs::path temporary = m_Dir / "mygame.INI.tmpAbC123";
    WriteFile(temporary, "System.TextSpeed=5\r\n");
    Start(m_Dir / "b" / "mygame");
    EXPECT_TRUE(fs::exists(temporary));
    EndOther();
    // Once it has ended, what it left is stale and the next start removes it.
    Start(m_Dir / "b" / "mygame");
    EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace
