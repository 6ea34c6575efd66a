// Runs a random scenario script for a few frames: every line kind, every
// control command with whatever arguments the bytes give, jumps back into the
// file, calls, returns and waits, with a click on every other frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "script/ScriptRunner.h"
#include "script/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScopedLogCapture* quiet = [] {
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        SetLogStderrMirror(false);
        return new ScopedLogCapture;
    }();
    static vld::InputDevice device;
    static vld::FakeClock clock;
    FuzzPut("f.zsn", data, size);
    g_System = ZSystem();
    // No settings file: every write of it would reach the disk.
    g_System.Paths.m_SettingsFile.clear();
    g_Input = std::make_unique<ZInput>(&device, &clock);
    g_VariableStore = new ZVariableStore;
    g_VariableStore->DefineWork("#a", 4);
    g_VariableStore->DefineWork("$s", 2);
    // One runner for every input: its handler table is built once.
    static ZScriptRunner* runner = [] {
        auto* r = new ZScriptRunner;
        r->MaxLinesPerStep = 1500;
        return r;
    }();
    runner->FileStack().Clear();
    runner->ClearWaits();
    {
        runner->JumpFile("f.zsn");
        for (int frame = 0; frame < 4; ++frame) {
            if (frame % 2) {
                device.FeedMouseButton(vld::kMouseLeft, true);
                device.FeedMouseButton(vld::kMouseLeft, false);
            }
            g_Input->Poll();
            if (!runner->Step()) break;
        }
    }
    runner->FileStack().Clear();
    delete g_VariableStore;
    g_VariableStore = nullptr;
    g_Input.reset();
    // Freed within the run, so the leak check has nothing to look at.
    quiet->Clear();
    vld::DebugWindowRelease();
    return 0;
}
