// The locks between running copies: the single-instance lock and the lock that
// the users of one set of files share.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dir = fs::temp_directory_path() / ("vld-lock-" + std::to_string(getpid()));
        fs::create_directories(m_Dir);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_HadOld = old != nullptr;
        if (old) m_Old = old;
        setenv("XDG_RUNTIME_DIR", m_Dir.c_str(), 1);
        const char* tmp = std::getenv("TMPDIR");
        m_HadTmp = tmp != nullptr;
        if (tmp) m_OldTmp = tmp;
    }
    void TearDown() override {
        if (m_HadOld) setenv("XDG_RUNTIME_DIR", m_Old.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        if (m_HadTmp) setenv("TMPDIR", m_OldTmp.c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(m_Dir);
    }
    // No runtime folder, and a temporary folder of this test's own, where the
    // locks' private folder is made.
    fs::path WithoutRuntimeFolder() {
        unsetenv("XDG_RUNTIME_DIR");
        const fs::path tmp = m_Dir / "tmp";
        fs::create_directories(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        return tmp / ("velandra-" + std::to_string(geteuid()));
    }
    // Runs the check in a second process: 1 when it was true there.
    static int InOtherProcess(const std::function<bool()>& check) {
        pid_t pid = fork();
        if (pid == 0) _exit(check() ? 1 : 0);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // 1 when the single-instance lock of the name is taken.
    static int OtherProcessSees(const std::string& name) {
        return InOtherProcess([&] { return CSingleInstance(name).AlreadyExists(); });
    }
    // 1 when a second process has the shared lock of the name alone.
    static int OtherProcessIsAlone(const std::string& name) {
        return InOtherProcess([&] { return CSharedLock(name).IsAlone(); });
    }
    fs::path m_Dir;
    std::string m_Old, m_OldTmp;
    bool m_HadOld = false, m_HadTmp = false;
};

TEST_F(SingleInstanceTest, LockFileIsNamedFromTheWholePath) {
    EXPECT_EQ(CSingleInstance::LockFilePath("/usr/games/velandra"), m_Dir.string() + "/+usr+games+velandra");
    // Different long paths keep different names of a valid length.
    std::string a = "/" + std::string(300, 'a') + "/x", b = "/" + std::string(300, 'a') + "/y";
    std::string la = CSingleInstance::LockFilePath(a), lb = CSingleInstance::LockFilePath(b);
    EXPECT_NE(la, lb);
    EXPECT_LE(fs::path(la).filename().string().size(), 255u);
    const fs::path own = WithoutRuntimeFolder();
    EXPECT_EQ(CSingleInstance::LockFilePath("/a/b"), (own / "+a+b").string());
}

// Names that an escaping of '/' alone, or a cut-off long name, gave one lock:
// each of the two games runs while the other does.
TEST_F(SingleInstanceTest, NamesOfDifferentGamesNeverShareALock) {
    const std::string longName = "/" + std::string(300, 'a');
    const std::pair<std::string, std::string> pairs[] = {
        {"/games/a+b/mygame", "/games/a/b/mygame"},
        {"/games/a%2Bb", "/games/a+b"},
        {"/games/a%2Fb", "/games/a/b"},
        {".x", "%2Ex"},
        {longName + "/x", longName + "+x"},
        // A name cut into a folder and a file, and one that is that folder's name.
        {longName, longName.substr(0, 200) + "%"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        EXPECT_NE(CSingleInstance::LockFilePath(a), CSingleInstance::LockFilePath(b));
        CSingleInstance first(a);
        ASSERT_FALSE(first.AlreadyExists());
        EXPECT_EQ(OtherProcessSees(b), 0);
        EXPECT_EQ(OtherProcessSees(a), 1);
    }
}

// A name far longer than a file name may be is cut into folders; the lock
// works as any other and leaves nothing behind.
TEST_F(SingleInstanceTest, ALongNameLocksInFoldersAndLeavesNothing) {
    std::string game;
    for (int i = 0; i < 40; ++i) game += "/folder+" + std::to_string(i) + "%with.a.long.name";
    const fs::path lock = CSingleInstance::LockFilePath(game);
    ASSERT_EQ(lock.string().rfind(m_Dir.string() + "/", 0), 0u) << lock;
    for (const auto& part : fs::relative(lock, m_Dir)) EXPECT_LE(part.string().size(), 255u) << part;
    {
        CSingleInstance first(game);
        ASSERT_FALSE(first.AlreadyExists());
        EXPECT_TRUE(fs::is_regular_file(lock));
        EXPECT_EQ(OtherProcessSees(game), 1);
        EXPECT_EQ(OtherProcessSees(game.substr(0, game.size() - 1)), 0);
    }
    EXPECT_TRUE(fs::is_empty(m_Dir));
    EXPECT_EQ(OtherProcessSees(game), 0);
}

// Without a runtime folder the locks lie in a folder the player makes for
// the user alone, not among the names anyone may take in the shared
// temporary folder; the lock file itself is never a link followed.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLocksLieInAFolderOfTheUsersAlone) {
    const fs::path own = WithoutRuntimeFolder();
    const std::string game = "/games/mygame";
    {
        CSingleInstance first(game);
        ASSERT_FALSE(first.AlreadyExists());
        EXPECT_EQ(fs::path(CSingleInstance::LockFilePath(game)).parent_path(), own);
        struct stat st {};
        ASSERT_EQ(lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(OtherProcessSees(game), 1);
    }
    const fs::path elsewhere = m_Dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere / "lock", CSingleInstance::LockFilePath(game));
    {
        CSingleInstance linked(game);
        EXPECT_FALSE(linked.AlreadyExists());
        EXPECT_FALSE(fs::exists(elsewhere / "lock"));
    }
}

// A runtime folder that others may write in gives way to the user's own
// folder; a folder of the private folder's name that is not what the player
// makes (another user's, a link, a file, one others may use) is not used at
// all, and the one line about it says so and that the guard is off.
TEST_F(SingleInstanceTest, AFolderThatIsNotTheUsersAloneIsRefusedAndSaidSo) {
    const fs::path own = WithoutRuntimeFolder();
    const fs::path open = m_Dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    // A relative one would name another folder for each working folder.
    const std::pair<std::string, std::string> runtimes[] = {{open.string(), "others may write in it (mode 0777)"},
                                                            {"run", "it is not an absolute path"}};
    std::string said;
    for (const auto& [runtime, reason] : runtimes) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CSingleInstance::LockFilePath("/g"), (own / "+g").string());
        said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("$XDG_RUNTIME_DIR " + runtime + ": " + reason + "; the lock files lie in " + own.string()),
                  std::string::npos)
            << said;
    }
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(own);

    const fs::path target = m_Dir / "target";
    struct Planted {
        const char* what;
        std::function<bool()> plant;  // false when this user cannot make it
        const char* reason;
    };
    const auto folderOf = [&](auto&& finish) { return fs::create_directory(own) && finish(); };
    const Planted planted[] = {
        {"another user's folder", [&] { return folderOf([&] { return chown(own.c_str(), 65534, 65534) == 0; }); },
         "it belongs to user 65534"},
        {"a link to a folder",
         [&] { return fs::create_directory(target) && (fs::create_directory_symlink(target, own), true); },
         "it is a symbolic link"},
        {"a file", [&] { return std::ofstream(own).good(); }, "it is not a folder"},
        {"a folder others may use",
         [&] { return folderOf([&] { return chmod(own.c_str(), 0750) == 0; }); },
         "others may use it (mode 0750)"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        fs::remove_all(own);
        fs::remove_all(target);
        if (!p.plant()) {
            // Only root gives a folder to another user.
            if (geteuid() == 0) ADD_FAILURE() << "could not plant it";
            continue;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CSingleInstance::LockFilePath("/g"), "");
        CSingleInstance guard("/g");
        EXPECT_FALSE(guard.AlreadyExists());
        said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("velandra: no folder of this user's alone for the lock files (" + own.string() + ": " +
                            p.reason + "); the player runs without its guard against a second copy of the game"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(fs::exists(target / "+g"));
    }
    fs::remove_all(own);
}

TEST_F(SingleInstanceTest, SecondProcessOfTheSamePathFindsTheLock) {
    const std::string mine = "/opt/games/demo.bin", other = "/opt/games/other.bin";
    EXPECT_EQ(OtherProcessSees(mine), 0);  // nobody holds it yet
    {
        CSingleInstance first(mine);
        ASSERT_FALSE(first.AlreadyExists());
        EXPECT_EQ(OtherProcessSees(mine), 1);
        EXPECT_EQ(OtherProcessSees(other), 0);  // another path runs
    }
    EXPECT_EQ(OtherProcessSees(mine), 0);  // released with the object
}

TEST_F(SingleInstanceTest, ASecondHolderInTheSameProcessFindsTheLockAndLeavesItHeld) {
    const std::string game = "/opt/games/demo";
    CSingleInstance first(game);
    ASSERT_FALSE(first.AlreadyExists());
    {
        CSingleInstance second(game);
        EXPECT_TRUE(second.AlreadyExists());
    }
    EXPECT_EQ(OtherProcessSees(game), 1);
    EXPECT_TRUE(fs::exists(CSingleInstance::LockFilePath(game)));
}

TEST_F(SingleInstanceTest, TheLockFileGoesWithItsLastHolder) {
    const std::string game = "/opt/games/demo", files = "files/home/u/demo.";
    {
        CSingleInstance guard(game);
        EXPECT_TRUE(fs::exists(CSingleInstance::LockFilePath(game)));
    }
    EXPECT_FALSE(fs::exists(CSingleInstance::LockFilePath(game)));
    {
        auto a = std::make_unique<CSharedLock>(files);
        a->Share();
        CSharedLock b(files);
        a.reset();  // b still holds it: the file stays and still excludes
        EXPECT_TRUE(fs::exists(CSingleInstance::LockFilePath(files)));
        EXPECT_EQ(OtherProcessIsAlone(files), 0);
    }
    EXPECT_FALSE(fs::exists(CSingleInstance::LockFilePath(files)));
    EXPECT_EQ(OtherProcessIsAlone(files), 1);
}

TEST_F(SingleInstanceTest, OnlyTheFirstUserOfSharedFilesIsAlone) {
    const std::string files = "files/home/u/demo.";
    EXPECT_EQ(OtherProcessIsAlone(files), 1);
    CSharedLock first(files);
    EXPECT_TRUE(first.IsAlone());
    first.Share();
    EXPECT_FALSE(first.IsAlone());
    // Every later user shares it, in this process or another.
    CSharedLock second(files);
    EXPECT_FALSE(second.IsAlone());
    EXPECT_EQ(OtherProcessIsAlone(files), 0);
}

}  // namespace
