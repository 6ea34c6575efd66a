// The single-instance lock between two processes.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
    // What a second process sees for the name: 1 when the lock is taken.
    int OtherProcessSees(const std::string& name) {
        pid_t pid = fork();
        if (pid == 0) {
            CSingleInstance other(name);
            _exit(other.AlreadyExists() ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace
