// A game for the end-to-end tests of how the player ends: one game-scope
// variable, which its script sets before it renames the window to "Running"
// (so the new caption shows that start-up is over); then it waits for ever.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "X11Harness.h"

namespace x11test {

inline void WriteWaitingGame(const fs::path& folder, const std::string& caption) {
    WriteFile(folder / "Game.VLD", "$GCP = \"" + caption + "\"\r\n$GSS = \"game\\start.zsn\"\r\n@CDG #g[2]\r\n");
    WriteFile(folder / "start.zsn", "@CFM #g[1] = 7\r\n@CWC \"Running\"\r\n:a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
}

// The whole file, "" when there is none.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace x11test
