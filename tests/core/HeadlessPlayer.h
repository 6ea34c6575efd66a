// The set-up shared by the tests that run the whole player on the headless
// backend: a fresh folder per test that is also the current directory (where
// the player writes its settings and other system files), the backend, the
// command line and one run of the application.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/App.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/Headless.h"

class HeadlessPlayerTest : public ::testing::Test {
protected:
    // Makes m_Dir, named after the prefix, the run's seed and the test, empty
    // and current; subfolder (if any) is made inside it.
    void EnterTempFolder(const std::string& prefix, const std::string& subfolder = {}) {
        const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
        m_OldDir = std::filesystem::current_path();
        m_Dir = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(unit->random_seed()) + "-" + unit->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(subfolder.empty() ? m_Dir : m_Dir / subfolder);
        std::filesystem::current_path(m_Dir);
    }
    void LeaveTempFolder() {
        std::filesystem::current_path(m_OldDir);
        std::filesystem::remove_all(m_Dir);
    }
    // A new headless backend (hb), the headless debug window and the system
    // state of a fresh start.
    void InstallBackend() {
        auto owned = std::make_unique<vld::HeadlessBackend>();
        hb = owned.get();
        vld::SetBackend(std::move(owned));
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        g_System = ZSystem();
    }
    // The command line of a start on the game folder.
    void InitCommandLine(const std::filesystem::path& game) {
        m_GameArg = game.string();
        char* argv[] = {const_cast<char*>("velandra"), m_GameArg.data(), nullptr};
        CAppInitializer::Init(2, argv);
    }
    // Runs the application until it ends; returns the frames presented so far.
    int RunPlayer() {
        ZApp app;
        app.Run();
        return hb->Presents();
    }
    // The usual tear-down: debug window closed, warnings off, no backend,
    // the folder removed.
    void ShutDownPlayer() {
        CloseDebugWindow();
        SetLogShowWarning(false);
        vld::SetBackend(nullptr);
        LeaveTempFolder();
    }

    vld::HeadlessBackend* hb = nullptr;
    std::filesystem::path m_OldDir, m_Dir;
    std::string m_GameArg;
};
