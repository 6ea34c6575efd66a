// The harness itself: an X server that cannot start fails the test with the
// reason, and the harness can still be cleaned up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "X11Harness.h"

namespace {

namespace fs = std::filesystem;

// Sets $PATH for the scope (Start looks Xvfb up on it).
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path) {
        const char* old = std::getenv("PATH");
        m_Had = old != nullptr;
        if (old) m_Old = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() {
        if (m_Had) setenv("PATH", m_Old.c_str(), 1);
        else unsetenv("PATH");
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

TEST(X11Harness, AServerThatCannotStartFailsWithTheReason) {
    x11test::TempDir dir("harness");
    const fs::path fake = dir.Path() / "fake" / "Xvfb";
    x11test::WriteFile(fake, "#!/bin/sh\necho 'Xvfb: cannot listen on any socket' >&2\nexit 3\n");
    fs::permissions(fake, fs::perms::owner_all);
    fs::create_directories(dir.Path() / "empty");
    struct Case {
        std::string path;
        std::string reason;
        std::string said;
    } cases[] = {
        {(dir.Path() / "empty").string(), "Xvfb could not be run", "No such file or directory"},
        {(dir.Path() / "fake").string(), "Xvfb ended with exit code 3 before it named its display",
         "Xvfb: cannot listen on any socket"},
    };
    for (const Case& c : cases) {
        ScopedPath path(c.path);
        x11test::XServer x;
        const testing::AssertionResult started = x.Start();
        EXPECT_FALSE(started) << c.path;
        EXPECT_THAT(started.message(), testing::HasSubstr(c.reason)) << c.path;
        EXPECT_THAT(started.message(), testing::HasSubstr(c.said)) << c.path;
        EXPECT_EQ(x.Display(), "") << c.path;
        // Stopping a server that never ran is a no-op (the destructor does it too).
        x.Stop(SIGTERM);
    }
}

}  // namespace
