// The set-up shared by the fuzz targets: no debug window or a quiet log, a
// small screen, and the bytes as text or as a definition file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "layer/DirtyTiles.h"
#include "script/ScriptFile.h"

// As in full screen, errors open no debug window: its line list would
// otherwise grow from run to run.
inline void FuzzNoDebugWindow() {
    static const bool once = [] {
        vld::SetDebugWindowHost({nullptr, [] { return true; }});
        return true;
    }();
    (void)once;
}

// No debug window, on a small screen (the first call's size stays).
inline void FuzzSmallScreen(int width, int height) {
    FuzzNoDebugWindow();
    static const bool once = [=] {
        g_System.ScreenWidth = width;
        g_System.ScreenHeight = height;
        return true;
    }();
    (void)once;
}

// Error lines go to a headless window and a capture, not to the desktop and
// stderr.
inline ScopedLogCapture& FuzzQuietLog() {
    static ScopedLogCapture* quiet = [] {
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        return new ScopedLogCapture;
    }();
    return *quiet;
}

// Frees what the run's error lines left behind, so the leak check has
// nothing to look at.
inline void FuzzForgetLog() {
    CErrorLog::Clear();
    FuzzQuietLog().Clear();
    vld::DebugWindowRelease();
}

inline std::string_view FuzzBytes(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The bytes read as the definition file of that name.
inline void FuzzLoadDefinition(ZScriptFile& file, const std::string& name, const uint8_t* data, size_t size) {
    file.LoadFromMemory(name, FuzzBytes(data, size));
}

// A small screen with its dirty tiles and the engine's input fed from a
// device on a fake clock, with 20 ms frames; made once, on the first call.
struct FuzzStage {
    vld::InputDevice device;
    vld::FakeClock clock;
    ZDirtyTiles tiles;
};

inline FuzzStage& FuzzStageOf(int width, int height) {
    static FuzzStage* stage = [=] {
        FuzzSmallScreen(width, height);
        auto* s = new FuzzStage;
        s->tiles.SetScreenSize(width, height);
        g_DirtyTiles = &s->tiles;
        g_Input = std::make_unique<ZInput>(&s->device, &s->clock);
        g_System.FrameRate.SetFrameTime(20);
        g_System.FrameRate.FrameDelta = 20;
        return s;
    }();
    return *stage;
}
