/*
 * Checks where the debug window is put beside the game's window, and how it behaves once open. The
 * placement test feeds made-up window frames to PlaceDebugWindow and needs no display. The SDL
 * test opens a real game window, logs errors to make the debug window appear, and sends it a close
 * event through the backend's event pump. It then closes the window for good and tries full
 * screen.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "core/Log.h"
#include "platform/DebugWindow.h"
#include "platform/Platform.h"
#include "tests/platform/SdlGameWindow.h"

namespace {

vld::MainWindowFrame Frame(int w, int h, int left, int top, int right, int bottom, int workH,
                           int workTop = 0) {
    vld::MainWindowFrame f;
    f.exists = true;
    f.clientWidth = w;
    f.clientHeight = h;
    f.left = left;
    f.top = top;
    f.right = right;
    f.bottom = bottom;
    f.workAreaHeight = workH;
    f.workAreaTop = workTop;
    return f;
}

}  // namespace

TEST(DebugWindowPlacement, BesideTheMainWindow) {
    // The listed numbers fit a client width 2 less than the main one and 27 rows kept besides the
    // height. With 300 above and 230 below, the window goes above at 300 - 240 - 27 = 33; with 140
    // below, the height shrinks to 113. With only 120 below, it falls back to the default
    // position.
    struct Case {
        const char* name;
        vld::MainWindowFrame main;
        int width, height;
        bool defaultPosition;
        int left, top;
    } cases[] = {
        {"no main window", {}, 480, 240, true, 0, 0},
        {"more room above", Frame(640, 480, 100, 300, 746, 810, 1040), 638, 240, false, 100, 33},
        {"more room below", Frame(640, 480, 100, 120, 746, 630, 1040), 638, 240, false, 100, 630},
        {"above, but short", Frame(640, 480, 0, 150, 646, 700, 800), 638, 123, false, 0, 0},
        {"below, but short", Frame(640, 480, 0, 10, 646, 420, 560), 638, 113, false, 0, 420},
        {"no room either side", Frame(640, 480, 0, 50, 646, 560, 600), 426, 240, true, 0, 0},
        {"below the limit", Frame(640, 480, 0, 10, 646, 500, 620), 426, 240, true, 0, 0},
        {"equal room goes below", Frame(800, 600, 5, 200, 807, 827, 1027), 798, 173, false, 5, 827},
        {"work area offset", Frame(640, 480, 100, 300, 746, 810, 1040, 30), 638, 240, false, 100, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vld::DebugWindowPlacement p = vld::PlaceDebugWindow(c.main);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.defaultPosition, c.defaultPosition);
        // With the default position left and top carry no meaning, so they are not compared.
        if (!c.defaultPosition) {
            EXPECT_EQ(p.left, c.left);
            EXPECT_EQ(p.top, c.top);
        }
    }
}

namespace {
// Asks SDL itself, whose window ids start at 1, and returns null when no id up to 255 has that
// title. The window still belongs to its creator.
SDL_Window* FindWindowByTitle(const char* title) {
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (std::string(SDL_GetWindowTitle(w)) == title) return w;
    return nullptr;
}

// Counts close and quit requests, so the test can show that neither reached the game.
class NullSink : public vld::EventSink {
public:
    void OnCloseRequest() override { ++closeRequests; }
    void OnQuit() override { ++quits; }
    void OnMoved(int, int) override {}
    void OnMaximized() override {}
    int closeRequests = 0, quits = 0;
};
}  // namespace

// The real window over SDL (the dummy video driver in CI): it opens on an
// error, is drawn by the main loop's pass, and closing it is not closing the game.
TEST(DebugWindowSdl, OpensDrawsAndClosesApartFromTheGame) {
    std::string whyNot;
    if (!OpenSdlGameWindow(whyNot)) GTEST_SKIP() << "no SDL video: " << whyNot;
    vld::Backend& b = vld::GetBackend();

    LogError("broken %s", "line");
    const char* caption = "VLDシステム デバッグ・ウィンドウ";
    SDL_Window* w = FindWindowByTitle(caption);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vld::DebugWindowCaptionUtf8(), caption);
    for (int i = 0; i < 5; ++i) LogErrorText(JP("日本語の行 ") + std::to_string(i));
    // Lines count from 0: the first error is 0 and the five after it end at 5, so the newest is
    // selected.
    EXPECT_EQ(vld::DebugWindowSelected(), 5);
    for (int i = 0; i < 4; ++i) b.RedrawExtraWindows();

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The window id alone ties this event to the debug window and not to the game's.
    e.window.windowID = SDL_GetWindowID(w);
    SDL_PushEvent(&e);
    NullSink sink;
    b.PumpEvents(false, sink);
    EXPECT_EQ(sink.closeRequests, 0);
    EXPECT_EQ(sink.quits, 0);
    EXPECT_TRUE(IsDebugWindowClosed());
    b.RedrawExtraWindows();  // a closed window draws nothing and does not fail

    CloseDebugWindow();
    EXPECT_EQ(FindWindowByTitle(caption), nullptr);
    EXPECT_FALSE(vld::DebugWindowHeld());

    // In full screen an error opens nothing.
    if (b.SetDisplayMode(true, 640, 480) && b.IsFullScreen()) {
        // Reached only if full screen was really granted. The window was released above, so Held
        // would turn true only through this error.
        LogError("in full screen");
        EXPECT_FALSE(vld::DebugWindowHeld());
    }
    vld::SetBackend(nullptr);
}
