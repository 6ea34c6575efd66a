// Writes that fail as on a full disk, and the lines the player then says.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

// Every atomic write fails with ENOSPC while one of these lives.
struct ScopedFullDisk {
    ScopedFullDisk() { vld::SetAtomicWriteFailure(ENOSPC); }
    ~ScopedFullDisk() { vld::SetAtomicWriteFailure(0); }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;
};

// The line the player gives a file it could not write.
inline std::string CannotWriteLine(const std::string& path, int error) {
    return "velandra: cannot write " + path + ": " + std::strerror(error);
}

// The lines of a stderr text that say a file could not be written.
inline std::vector<std::string> CannotWriteLines(const std::string& stderrText) {
    std::vector<std::string> lines;
    std::istringstream in(stderrText);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("velandra: cannot write ", 0) == 0) lines.push_back(line);
    return lines;
}

// Runs `write` with stderr captured; those lines of what it said.
inline std::vector<std::string> CannotWriteLinesOf(const std::function<void()>& write) {
    testing::internal::CaptureStderr();
    write();
    return CannotWriteLines(testing::internal::GetCapturedStderr());
}
