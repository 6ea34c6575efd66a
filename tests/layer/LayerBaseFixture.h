// A small screen for the layer manager's tests: a temporary game folder, the
// headless backend with a kit screen, the engine-wide dirty tiles, screen
// plane and layer manager of this test, and writers for tiny pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/System.h"
#include "layer/DirtyTiles.h"
#include "layer/LayerBase.h"
#include "platform/DebugWindow.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "platform/Screen.h"
#include "tests/core/DataFileFixture.h"
#include "tests/layer/LayerBasePictures.h"

class LayerScreenTest : public DataFileTest {
protected:
    static constexpr int kWidth = 80, kHeight = 60;

    void SetUp() override {
        DataFileTest::SetUp();
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        auto backend = std::make_unique<vld::HeadlessBackend>();
        m_Backend = backend.get();
        vld::SetBackend(std::move(backend));
        m_SavedWidth = g_System.ScreenWidth;
        m_SavedHeight = g_System.ScreenHeight;
        g_System.ScreenWidth = kWidth;
        g_System.ScreenHeight = kHeight;
        m_Display.SetDisplay(false, kWidth, kHeight, 0);
        g_System.ScreenPlane = m_Display.GetSurface();
        m_Tiles.SetScreenSize(kWidth, kHeight);
        g_DirtyTiles = &m_Tiles;
        m_Base = std::make_unique<ZLayerBase>();
        m_Base->AttachDisplay(&m_Display);
        m_Base->ResizeScreenPlanes();
        g_LayerBase = m_Base.get();
    }
    void TearDown() override {
        g_LayerBase = nullptr;
        m_Base.reset();
        g_DirtyTiles = nullptr;
        g_System.ScreenPlane = nullptr;
        g_System.ScreenWidth = m_SavedWidth;
        g_System.ScreenHeight = m_SavedHeight;
        vld::SetBackend(nullptr);
        DataFileTest::TearDown();
    }
    CSurface32& Screen() { return *m_Display.GetSurface(); }
    // The screen's colour at (x, y) without its alpha byte.
    uint32_t Rgb(int x, int y) { return Screen().GetPixel(x, y) & 0x00FFFFFFu; }

    vld::HeadlessBackend* m_Backend = nullptr;
    CDIBDraw m_Display;
    ZDirtyTiles m_Tiles;
    std::unique_ptr<ZLayerBase> m_Base;

private:
    int m_SavedWidth = 0, m_SavedHeight = 0;
};
