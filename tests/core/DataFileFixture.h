// A fresh folder per test, made the resource reader's base directory, with
// helpers to put files in it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/ResourceFile.h"
#include "platform/Encoding.h"
#include "platform/FileSystem.h"

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vldtestXXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        m_Dir = std::string(buf.data()) + "/";
        ZResourceFile::SetBaseDirectory(m_Dir);
        vld::ForgetDirectoryCache();
        ForgetArchiveCache();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
        ZResourceFile::ResetBaseDirectory();
    }
    // Writes bytes at a path below the folder (OS spelling), making its folders.
    void Put(const std::string& rel, const std::string& bytes) {
        std::filesystem::path p = m_Dir + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& rel) {
        std::ifstream in(m_Dir + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Has(const std::string& rel) { return std::filesystem::exists(m_Dir + rel); }
    static std::string DataOf(const ZResourceFile& f) {
        return std::string(reinterpret_cast<const char*>(f.GetData()), f.GetSize());
    }
    std::string m_Dir;
};
