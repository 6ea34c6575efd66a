// A scratch folder for the fuzz targets that read through files, made the
// resource reader's base directory on first use. Its name is fixed and it lies
// in the working folder, so that every run sees the same paths (their length
// and their bytes reach the fuzzer's comparison tables); the end of the run
// removes it. Two runs of one target at once need working folders of their own.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/ResourceFile.h"
#include "platform/FileSystem.h"

// Never freed: the removal at exit runs after static objects are gone.
inline const std::string* g_FuzzFolder = nullptr;

inline const std::string& FuzzFolder() {
    if (!g_FuzzFolder) {
        const std::filesystem::path p = std::filesystem::current_path() / "vldfuzz";
        std::error_code ec;
        // What a crashed run left (a crash skips the removal at exit).
        std::filesystem::remove_all(p, ec);
        std::filesystem::create_directories(p);
        g_FuzzFolder = new std::string(p.string() + "/");
        ZResourceFile::SetBaseDirectory(*g_FuzzFolder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*g_FuzzFolder, ignored);
        });
    }
    return *g_FuzzFolder;
}

// Writes the file and drops the cached folder listings: a file made within
// the folder's timestamp granularity would otherwise be missed or not by the
// clock's luck.
inline void FuzzPut(const std::string& rel, const uint8_t* data, size_t size) {
    std::ofstream(FuzzFolder() + rel, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    vld::ForgetDirectoryCache();
}
