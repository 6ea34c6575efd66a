// A scratch folder for the fuzz targets that read through files, made the
// resource reader's base directory on first use.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/ResourceFile.h"

inline const std::string& FuzzFolder() {
    static const std::string dir = [] {
        std::random_device rd;
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("vldfuzz" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(p);
        std::string s = p.string() + "/";
        ZResourceFile::SetBaseDirectory(s);
        return s;
    }();
    return dir;
}

inline void FuzzPut(const std::string& rel, const uint8_t* data, size_t size) {
    std::ofstream(FuzzFolder() + rel, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
