// The main window's ImGui layer on a real SDL window (SDL's dummy video
// driver in CI): what it costs while a dialog sits open, and the keys a
// dialog answers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SoftwareRendererTest.h"
#include "platform/Dialog.h"
#include "platform/MenuBar.h"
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

namespace {

SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = 0;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

// Where the pixels that pass the test lie, from the row `top` down.
template <class Test>
Box BoundingBox(const std::vector<uint32_t>& pixels, int width, int top, Test test) {
    Box box{width, static_cast<int>(pixels.size()) / width, -1, -1};
    for (std::size_t i = static_cast<std::size_t>(top) * static_cast<std::size_t>(width); i < pixels.size(); ++i) {
        if (!test(pixels[i])) continue;
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

// The thumb of a track bar at rest: the light style's blue grab on the
// white track.
Box FindThumb(const std::vector<uint32_t>& pixels, int width) {
    return BoundingBox(pixels, width, 0, [](uint32_t p) { return ((p >> 16) & 0xFF) <= 140 && (p & 0xFF) >= 230; });
}

// Takes every movement of a track bar.
class TrackBarProc : public vld::DialogProc {
public:
    void OnInit(vld::DialogTemplate&) override {}
    int OnCommand(vld::DialogTemplate& dlg, int id) override {
        positions.push_back(dlg.Find(id)->position);
        return -1;
    }
    std::vector<int> positions;
};

class TrackBarDragTest : public SoftwareRendererTest {
protected:
    TrackBarDragTest() : SoftwareRendererTest(640, 480) {}

    std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height));
        EXPECT_EQ(SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), m_Width * 4), 0);
        return pixels;
    }
};

}  // namespace

TEST_F(TrackBarDragTest, AThumbHeldDownFollowsThePointerAndEachMovementMovesTheBar) {
    struct Case {
        const char* what;
        bool vertical;
        int rangeMax, tickEvery;
        int w, h;    // dialog units
        int dx, dy;  // each of the five movements, pixels
        int slack;   // pixels the thumb may lie off the pointer: half a position
    };
    // As the volume dialog's and the text-speed dialog's bars are.
    const Case cases[] = {
        {"a vertical bar of 256 positions", true, 255, 0, 24, 88, 0, 10, 1},
        {"a horizontal bar of 15 positions with ticks", false, 14, 2, 120, 20, 15, 0, 8},
    };
    for (const Case& c : cases) {
        vld::DialogTemplate dlg;
        dlg.width = c.w + 20;
        dlg.height = c.h + 20;
        vld::DialogControl& bar = dlg.Add(vld::DialogControl::TrackBar, 1017, "", 10, 10, c.w, c.h);
        bar.vertical = c.vertical;
        bar.rangeMax = c.rangeMax;
        bar.tickEvery = c.tickEvery;
        TrackBarProc proc;
        int passes = 0;
        Box before, after;
        int pointerX = 0, pointerY = 0;
        std::vector<std::size_t> commandsAtMove;
        vld::MainWindowUi* ui = nullptr;
        vld::MainWindowUi owner(m_Window, m_Renderer,
                                {[&] {
                                     ++passes;
                                     auto send = [&](Uint32 type, int x, int y) {
                                         ui->HandleEvent(MouseEvent(type, x, y), false);
                                     };
                                     if (passes == 6) {
                                         // Opened and settled: press the thumb in its middle.
                                         pointerX = before.CentreX();
                                         pointerY = before.CentreY();
                                         send(SDL_MOUSEMOTION, pointerX, pointerY);
                                     } else if (passes == 7) {
                                         send(SDL_MOUSEBUTTONDOWN, pointerX, pointerY);
                                     } else if (passes >= 8 && passes < 12) {
                                         commandsAtMove.push_back(proc.positions.size());
                                         pointerX += c.dx;
                                         pointerY += c.dy;
                                         send(SDL_MOUSEMOTION, pointerX, pointerY);
                                     } else if (passes == 12) {
                                         // The last movement, the release and a movement
                                         // away in one frame.
                                         commandsAtMove.push_back(proc.positions.size());
                                         pointerX += c.dx;
                                         pointerY += c.dy;
                                         send(SDL_MOUSEMOTION, pointerX, pointerY);
                                         send(SDL_MOUSEBUTTONUP, pointerX, pointerY);
                                         send(SDL_MOUSEMOTION, pointerX + 3 * c.dx, pointerY + 3 * c.dy);
                                     } else if (passes == 13) {
                                         // Away, so the bar shows at rest.
                                         send(SDL_MOUSEMOTION, 1, 470);
                                     }
                                 },
                                 [&] {
                                     ui->Draw(false);
                                     if (passes == 5) before = FindThumb(Picture(), m_Width);
                                     if (passes == 20) after = FindThumb(Picture(), m_Width);
                                 },
                                 [&] { return passes > 20; }});
        ui = &owner;
        owner.RunDialog(dlg, proc);

        ASSERT_FALSE(before.Empty()) << c.what;
        ASSERT_FALSE(after.Empty()) << c.what;
        // Each movement while held moved the bar on, as the pointer went.
        ASSERT_EQ(commandsAtMove.size(), 5u) << c.what;
        for (std::size_t i = 0; i + 1 < commandsAtMove.size(); ++i) {
            EXPECT_GT(commandsAtMove[i + 1], commandsAtMove[i]) << c.what << " movement " << i;
        }
        ASSERT_FALSE(proc.positions.empty()) << c.what;
        for (std::size_t i = 0; i + 1 < proc.positions.size(); ++i)
            EXPECT_GT(proc.positions[i + 1], proc.positions[i]) << c.what;
        EXPECT_EQ(proc.positions.back(), bar.position) << c.what;
        // Let go, the thumb stays where the pointer took it.
        EXPECT_NEAR(after.CentreX(), before.CentreX() + 5 * c.dx, c.slack) << c.what;
        EXPECT_NEAR(after.CentreY(), before.CentreY() + 5 * c.dy, c.slack) << c.what;
        EXPECT_EQ(after.right - after.left, before.right - before.left) << c.what;
    }
}

namespace {

// What a dropped-down menu covers: the light style's white popup below the
// strip, over a window cleared to black.
Box FindMenu(const std::vector<uint32_t>& pixels, int width, int stripHeight) {
    return BoundingBox(pixels, width, stripHeight, [](uint32_t p) { return (p & 0xFFFFFFu) >= 0xF0F0F0u; });
}

}  // namespace

TEST_F(MainWindowUiTest, TheWindowShowsAMenuClosedOnceAnItemOfItIsChosen) {
    vld::MenuBar& bar = vld::MainMenuBar();
    vld::MenuBarEntry file;
    file.textCp932 = "File(&F)";
    file.dropDown = true;
    file.items.push_back({"Quit(&Q)", 50015});
    bar.SetEntries({file});
    bar.TakeChosen();
    {
        vld::MainWindowUi ui(m_Window, m_Renderer, {[] {}, [] {}, [] { return false; }});
        auto picture = [&] {
            SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
            SDL_RenderClear(m_Renderer);
            ui.Draw(false);
            std::vector<uint32_t> pixels(static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height));
            EXPECT_EQ(SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), m_Width * 4),
                      0);
            return pixels;
        };
        auto click = [&](int x, int y) {
            std::vector<uint32_t> shown;
            for (Uint32 type : {Uint32{SDL_MOUSEMOTION}, Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
                ui.HandleEvent(MouseEvent(type, x, y), false);
                shown = picture();
                if (!bar.TakeChosen().empty()) return std::make_pair(true, shown);
            }
            return std::make_pair(false, shown);
        };
        for (int i = 0; i < 4; ++i) picture();
        EXPECT_TRUE(FindMenu(picture(), m_Width, vld::kMenuStripHeight).Empty());
        click(12, vld::kMenuStripHeight / 2);
        std::vector<uint32_t> open;
        for (int i = 0; i < 4; ++i) open = picture();
        const Box menu = FindMenu(open, m_Width, vld::kMenuStripHeight);
        ASSERT_FALSE(menu.Empty()) << "the menu did not drop down";

        auto [chosen, shown] = click(menu.CentreX(), menu.CentreY());
        ASSERT_TRUE(chosen);
        // The very picture in which the item was chosen shows no menu.
        EXPECT_TRUE(FindMenu(shown, m_Width, vld::kMenuStripHeight).Empty());
    }
    bar.SetEntries({});
}
