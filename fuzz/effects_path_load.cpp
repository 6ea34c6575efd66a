// Saved layer effects and motion paths from outside: the FLT/FIF and PAN/PIF
// blocks are read, then the records run and draw on small planes and the
// path gives its rectangles and frames, before everything is saved again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/LayerEffect.h"
#include "layer/MotionPath.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLog();
    ZSerialize s;
    if (!s.LoadFromBytes(data, size, 0)) return 0;
    g_System.Random.seed(5);
    ZLayerRecord::ResetSharedState();

    // A loaded rule plane, so saved rule wipes draw too.
    static ZRuleSlots* slots = [] {
        auto* r = new ZRuleSlots;
        (*r)[0].m_Plane = std::make_unique<CSurface32>(6, 5);
        for (int i = 0; i < 30; ++i) (*r)[0].m_Plane->SetPixel(i % 6, i / 6, static_cast<uint32_t>(i * 8));
        (*r)[0].m_Width = 16;
        return r;
    }();
    ZLayerRecordList list;
    list.SetRuleSlots(slots);
    list.Load(s);
    ZMotionPath path;
    path.Load(s);

    CSurface32 a(6, 5), b(6, 5);
    for (int frame = 0; frame < 4; ++frame) {
        g_System.FrameRate.FrameDelta = 7 + 40 * frame;
        if (!list.UpdateAll()) break;
        for (int i = 0; i < list.Count(); ++i) {
            if (list.LayerAt(i) < 0 || list.LayerAt(i) >= 1000) __builtin_trap();
            list.Apply(i, i % 2 ? a : b, i % 2 ? b : a);
        }
    }
    list.End();
    list.UpdateAll();
    for (int t : {0, 1, 499, 1000, 1 << 20, INT32_MAX}) {
        VRect r;
        path.RectAt(t, r);
        path.DrawFrame(t, a);
    }

    ZSerialize out;
    list.Save(out);
    path.Save(out);
    std::vector<uint8_t> image;
    out.BuildImage(image);
    list.Start();
    FuzzForgetLog();
    return 0;
}
