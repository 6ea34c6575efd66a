// The main window's menu bar and modal dialogs drawn with Dear ImGui on the
// SDL backend. In a window the bar is a strip above the game picture (the
// window is that much taller); in full screen it appears over the picture
// while the mouse is at the top of the screen or a menu is open. A dialog is
// drawn over the frozen game picture; the backend's nested loop feeds it.
// Platform-internal: only the SDL backend uses it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ImGuiSdl.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct ImGuiContext;

namespace vld {

class MainWindowUi {
public:
    // What the dialog loop needs of the backend: handle the pending events
    // (they come back through HandleEvent), show the picture again with the
    // UI over it (through Draw), and whether the program must end.
    struct Host {
        std::function<void()> pumpEvents;
        std::function<void()> present;
        std::function<bool()> quitting;
    };

    MainWindowUi(SDL_Window* window, SDL_Renderer* renderer, Host host);
    ~MainWindowUi();
    MainWindowUi(const MainWindowUi&) = delete;
    MainWindowUi& operator=(const MainWindowUi&) = delete;

    // Takes a main-window event; true when it is the UI's alone (the game
    // must not see it).
    bool HandleEvent(const SDL_Event& e, bool fullScreen);
    // Whether the UI must be laid out anew before it is drawn: input over the
    // bar, an open menu or an open dialog a few frames back (or a dialog
    // command or timer that changed it), a change of the menu's items or of
    // the window. Otherwise the last layout is drawn again as it
    // was, and a window whose picture did not change need not be drawn.
    bool NeedsFrame(bool fullScreen) const;
    // The window changed (size, mode, exposure): lay the UI out again.
    void Invalidate() { m_SettleFrames = kSettleFrames; }
    // Draws the bar (and the open dialog) over what the renderer holds, laid
    // out anew when NeedsFrame says so.
    void Draw(bool fullScreen);
    // Runs a dialog to its end.
    int RunDialog(DialogTemplate& dlg, DialogProc& proc);

private:
    void AnswerDialogKey(int scancode);
    void LayOut(bool fullScreen);
    void DrawMenuBar(bool fullScreen);
    void DrawDialog();
    void DrawControl(DialogControl& c, float sx, float sy);
    void DrawChoices(DialogControl& c);
    SDL_Texture* PreviewTexture(const DialogControl& c, int width, int height);

    SDL_Window* m_Window;
    SDL_Renderer* m_Renderer;
    Host m_Host;
    ImGuiContext* m_Context = nullptr;
    SdlImGuiDrawer m_Drawer;
    SdlImGuiPointer m_Pointer;
    // Numbers the layouts, so the drawer knows a new one.
    unsigned m_Layouts = 0;
    // Frames laid out after an input event: ImGui spreads a click's press
    // and release over two frames and shows a hover one frame late.
    static constexpr int kSettleFrames = 4;
    int m_SettleFrames = kSettleFrames;
    unsigned m_LaidOutRevision = 0;
    bool m_LaidOutFullScreen = false;
    bool m_LaidOut = false;
    bool m_MenuOpen = false;
    // The last layout chose a menu item.
    bool m_Chose = false;
    bool m_MouseInStrip = false;
    DialogTemplate* m_Dialog = nullptr;
    bool m_DialogCloseBox = false;
    // Escape asked the list dropped down in the dialog to close.
    bool m_CloseDroppedList = false;
    // The key that answered a dialog while it is held on (0: none): its
    // repeats and its release are the dialog's too, so an Escape that closed
    // a box does not go on to end the program.
    int m_DialogKey = 0;
    std::vector<int> m_DialogCommands;
    SDL_Texture* m_Preview = nullptr;
    std::vector<uint32_t> m_PreviewPixels;
    std::string m_PreviewKey;
};

}  // namespace vld
