// The main window's ImGui layer on a real SDL window (SDL's dummy video
// driver in CI): what it costs while a dialog sits open.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/MenuBarSdl.h"

namespace {

// A dialog whose timer polls as the volume dialog's does, finding a change
// only once.
class PollingProc : public vld::DialogProc {
public:
    void OnInit(vld::DialogTemplate&) override {}
    int OnCommand(vld::DialogTemplate&, int) override { return -1; }
    int TimerMs() const override { return 1; }
    void OnTimer(vld::DialogTemplate& dlg) override {
        if (++m_Ticks == kChangeAt) dlg.Find(1)->position = 7;
    }
    static constexpr int kChangeAt = 20;

private:
    int m_Ticks = 0;
};

}  // namespace

TEST(MainWindowUiTest, AnOpenDialogIsLaidOutOnlyWhenItOpensAndWhenItChanges) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("ui", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        int passes = 0;
        std::vector<bool> laidOut;
        vld::MainWindowUi* ui = nullptr;
        vld::MainWindowUi owner(window, renderer,
                                {[&] { ++passes; },
                                 [&] {
                                     laidOut.push_back(ui->NeedsFrame(false));
                                     ui->Draw(false);
                                 },
                                 [&] { return passes > 40; }});
        ui = &owner;
        vld::DialogTemplate dlg;
        dlg.width = 120;
        dlg.height = 40;
        dlg.Add(vld::DialogControl::TrackBar, 1, "", 4, 4, 100, 12).rangeMax = 255;
        PollingProc proc;
        EXPECT_EQ(owner.RunDialog(dlg, proc), vld::DialogProc::kClosed);

        // Four passes when it opens, four after the one change, none for the
        // polls that found nothing new.
        ASSERT_GE(laidOut.size(), 30u);
        int drawn = 0;
        for (bool b : laidOut) drawn += b;
        EXPECT_EQ(drawn, 8);
        EXPECT_TRUE(laidOut[0] && laidOut[3]);
        EXPECT_FALSE(laidOut[4]);
        EXPECT_FALSE(laidOut.back());
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
