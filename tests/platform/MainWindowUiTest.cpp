// The main window's ImGui layer on a real SDL window (SDL's dummy video
// driver in CI): what it costs while a dialog sits open, and the keys a
// dialog answers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SoftwareRendererTest.h"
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

class MainWindowUiTest : public SoftwareRendererTest {
protected:
    MainWindowUiTest() : SoftwareRendererTest(320, 240) {}
};

}  // namespace

TEST_F(MainWindowUiTest, AnOpenDialogIsLaidOutOnlyWhenItOpensAndWhenItChanges) {
    SDL_Window* window = m_Window;
    SDL_Renderer* renderer = m_Renderer;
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
}

namespace {

SDL_Event KeyEvent(int scancode, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    return e;
}

// A dialog whose buttons are OK and Cancel of their own identifiers, as the
// text-speed dialog's are (1021, 1022).
class OwnButtonsProc : public vld::DialogProc {
public:
    void OnInit(vld::DialogTemplate&) override {}
    int OnCommand(vld::DialogTemplate&, int id) override {
        commands.push_back(id);
        return id == 1021 ? 1 : id == 1022 ? kClosed : -1;
    }
    std::vector<int> commands;
};

// The UI with a host that hands it the key on the third pass of a dialog's
// loop, after the first layout, and makes the loop end after 30 passes.
struct KeyedUi {
    KeyedUi(SDL_Window* window, SDL_Renderer* renderer, const SDL_Event& e)
        : key(e),
          ui(window, renderer,
             {[this] {
                  if (++passes == 3) ui.HandleEvent(key, false);
              },
              [this] { ui.Draw(false); },
              [this] {
                  forced = passes > 30;
                  return forced;
              }}) {}

    // Runs a message box through the UI as the SDL backend's runner does.
    int MessageBox() {
        int result = -1;
        vld::DialogRunner previous = vld::SetDialogRunner([&](vld::DialogTemplate& dlg, vld::DialogProc& proc) {
            result = ui.RunDialog(dlg, proc);
            return result;
        });
        vld::ShowMessageOk("text", "caption");
        vld::SetDialogRunner(std::move(previous));
        return result;
    }

    SDL_Event key;
    int passes = 0;
    bool forced = false;
    vld::MainWindowUi ui;
};

}  // namespace

TEST_F(MainWindowUiTest, ReturnPressesADialogsOkButtonAndEscapeClosesIt) {
    struct Case {
        const char* what;
        bool messageBox;  // else OK and Cancel of their own identifiers
        int scancode;
        bool repeat;
        int result;
        bool forced;  // the loop did not end by the key
    };
    const int kClosed = vld::DialogProc::kClosed;
    const Case cases[] = {
        {"Return on a message box", true, SDL_SCANCODE_RETURN, false, 1, false},
        {"keypad Enter on a message box", true, SDL_SCANCODE_KP_ENTER, false, 1, false},
        {"Escape on a message box", true, SDL_SCANCODE_ESCAPE, false, kClosed, false},
        // A key held from before the box opened does not answer it.
        {"a repeat of Return on a message box", true, SDL_SCANCODE_RETURN, true, kClosed, true},
        {"Space on a message box", true, SDL_SCANCODE_SPACE, false, kClosed, true},
        // Return has no button to press where OK is not button 1.
        {"Return on a dialog of its own OK", false, SDL_SCANCODE_RETURN, false, kClosed, true},
        {"Escape on a dialog of its own OK", false, SDL_SCANCODE_ESCAPE, false, kClosed, false},
    };
    for (const Case& c : cases) {
        KeyedUi keyed(m_Window, m_Renderer, KeyEvent(c.scancode, true, c.repeat));
        int result = -1;
        OwnButtonsProc proc;
        if (c.messageBox) {
            result = keyed.MessageBox();
        } else {
            vld::DialogTemplate dlg;
            dlg.width = 120;
            dlg.height = 40;
            dlg.Add(vld::DialogControl::Button, 1021, "OK", 10, 20, 40, 14);
            dlg.Add(vld::DialogControl::Button, 1022, "Cancel", 60, 20, 40, 14);
            result = keyed.ui.RunDialog(dlg, proc);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(keyed.forced, c.forced) << c.what;
        // The dialog's own buttons saw no command.
        EXPECT_TRUE(proc.commands.empty()) << c.what;
    }
}

TEST_F(MainWindowUiTest, TheKeyThatAnsweredABoxIsTheBoxsUntilItIsLetGo) {
    for (int scancode : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}) {
        KeyedUi keyed(m_Window, m_Renderer, KeyEvent(scancode, true));
        keyed.MessageBox();
        ASSERT_FALSE(keyed.forced) << scancode;
        // Held on after the box closed: the repeats and the release stay
        // from the game, which would take a held Escape as the end.
        EXPECT_TRUE(keyed.ui.HandleEvent(KeyEvent(scancode, true, true), false)) << scancode;
        EXPECT_TRUE(keyed.ui.HandleEvent(KeyEvent(scancode, false), false)) << scancode;
        // Pressed again: the game's.
        EXPECT_FALSE(keyed.ui.HandleEvent(KeyEvent(scancode, true), false)) << scancode;
        EXPECT_FALSE(keyed.ui.HandleEvent(KeyEvent(scancode, true, true), false)) << scancode;
        EXPECT_FALSE(keyed.ui.HandleEvent(KeyEvent(scancode, false), false)) << scancode;
    }
}
