// The locks between running copies: the single-instance lock and the lock that
// the users of one set of files share.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
    }
    void TearDown() override {
        if (m_HadOld) setenv("XDG_RUNTIME_DIR", m_Old.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_Dir);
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
    std::string m_Old;
    bool m_HadOld = false;
};

TEST_F(SingleInstanceTest, LockFileIsNamedFromTheWholePath) {
    EXPECT_EQ(CSingleInstance::LockFilePath("/usr/games/velandra"), m_Dir.string() + "/+usr+games+velandra");
    // Different long paths keep different names of a valid length.
    std::string a = "/" + std::string(300, 'a') + "/x", b = "/" + std::string(300, 'a') + "/y";
    std::string la = CSingleInstance::LockFilePath(a), lb = CSingleInstance::LockFilePath(b);
    EXPECT_NE(la, lb);
    EXPECT_LE(fs::path(la).filename().string().size(), 255u);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CSingleInstance::LockFilePath("/a/b"), "/tmp/+a+b");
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
