// Small file helpers shared by the tests that build game folders on disk.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testfiles {

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The keys of a key=value file (CR LF lines), in file order.
inline std::vector<std::string> Keys(const std::filesystem::path& p) {
    std::vector<std::string> keys;
    const std::string text = ReadFile(p);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t e = text.find("\r\n", i);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(i, e - i);
        keys.push_back(line.substr(0, line.find('=')));
        i = e + 2;
    }
    return keys;
}

// What a default run writes: the keys that are always written, in order.
inline const std::vector<std::string>& AlwaysWrittenKeys() {
    static const std::vector<std::string> keys = {
        "System.ScreenMode", "System.MusicMaxVolume", "System.VoiceMaxVolume",
        "System.CDUse",      "System.WindowPosX",     "System.WindowPosY"};
    return keys;
}

}  // namespace testfiles
