#include "platform/MenuBarSdl.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Font.h"
#include "platform/ImGuiSdl.h"
#include "platform/MenuBar.h"

namespace vld {
namespace {

constexpr float kFontPixels = 14.0f;
// Pixels per dialog unit, for the dialog font's size.
constexpr float kUnitX = 1.75f;
constexpr float kUnitY = 1.75f;
// The dialog loop's pause between passes.
constexpr Uint32 kDialogPassMs = 10;

std::string Utf8Text(const std::string& cp932) {
    std::string utf8 = Cp932ToUtf8(cp932), out;
    out.reserve(utf8.size());
    for (char ch : utf8)
        if (ch != '\r') out += ch;
    return out;
}

bool IsInputEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
    }
}

// A menu dropped down from the bar, or a list from a dialog.
bool AnyPopupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

}  // namespace

MainWindowUi::MainWindowUi(SDL_Window* window, SDL_Renderer* renderer, Host host)
    : m_Window(window), m_Renderer(renderer), m_Host(std::move(host)), m_Drawer(renderer) {
    m_Context = CreateSdlImGui(window, renderer, kFontPixels, "MenuBar::Create");
    ImGuiContextScope scope(m_Context);
    // ImGui's main menu bar is the font's height and the frame padding.
    ImGui::GetStyle().FramePadding.y = (kMenuStripHeight - kFontPixels) * 0.5f;
}

MainWindowUi::~MainWindowUi() {
    if (m_Preview) SDL_DestroyTexture(m_Preview);
    MainMenuBar().SetHoverShown(false);
    DestroySdlImGui(m_Context, true);
}

bool MainWindowUi::HandleEvent(const SDL_Event& e, bool fullScreen) {
    ImGuiContextScope scope(m_Context);
    const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    const bool keyboard = key || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
    // The key that answered a dialog stays the dialog's until it is let go.
    if (key && m_DialogKey != 0 && e.key.keysym.scancode == m_DialogKey) {
        if (e.type == SDL_KEYUP) {
            m_DialogKey = 0;
            ImGui_ImplSDL2_ProcessEvent(&e);
            return true;
        }
        if (e.key.repeat) return true;
        // Pressed anew: its release went elsewhere.
        m_DialogKey = 0;
    }
    m_Pointer.Take(e);
    // Keys belong to the game unless a dialog is open.
    if (!keyboard || m_Dialog) ImGui_ImplSDL2_ProcessEvent(&e);
    if (m_Dialog) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) AnswerDialogKey(e.key.keysym.scancode);
        // An open dialog changes only through what the user does to it.
        const bool input = IsInputEvent(e);
        if (input) m_SettleFrames = kSettleFrames;
        return input;
    }
    int y = -1;
    if (e.type == SDL_MOUSEMOTION) y = e.motion.y;
    else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) y = e.button.y;
    const bool wasInStrip = m_MouseInStrip;
    if (y >= 0) m_MouseInStrip = MainMenuBar().HasEntries() && y < kMenuStripHeight;
    // The mouse over the game picture, away from the bar and any open menu,
    // changes nothing the UI shows.
    if (!keyboard && (e.type != SDL_MOUSEMOTION || m_MouseInStrip || wasInStrip || m_MenuOpen))
        m_SettleFrames = kSettleFrames;
    MainMenuBar().SetHoverShown(fullScreen && (m_MouseInStrip || m_MenuOpen));
    // Clicks on the bar, and the click that closes an open menu, are the menu's.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL)
        return m_MenuOpen || m_MouseInStrip;
    return false;
}

void MainWindowUi::AnswerDialogKey(int scancode) {
    // As a desktop dialog answers them, Return and keypad Enter press the OK
    // button where there is one and Escape is the close box; Escape closes a
    // list dropped down in the dialog first, and Return leaves it alone.
    const bool ok = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (!ok && scancode != SDL_SCANCODE_ESCAPE) return;
    const bool dropped = AnyPopupOpen();
    if (ok) {
        const DialogControl* button = m_Dialog->Find(DialogProc::kOkButton);
        if (dropped || !button || button->kind != DialogControl::Button) return;
        m_DialogCommands.push_back(DialogProc::kOkButton);
    } else if (dropped) {
        m_CloseDroppedList = true;
    } else {
        m_DialogCloseBox = true;
    }
    m_DialogKey = scancode;
}

bool MainWindowUi::NeedsFrame(bool fullScreen) const {
    // An open menu or dialog is laid out again only for a few frames after
    // input reaches it (hover, clicks, keys), so one left open costs nothing.
    return !m_LaidOut || m_SettleFrames > 0 ||
           MainMenuBar().Revision() != m_LaidOutRevision || fullScreen != m_LaidOutFullScreen;
}

void MainWindowUi::Draw(bool fullScreen) {
    ImGuiContextScope scope(m_Context);
    if (NeedsFrame(fullScreen)) {
        LayOut(fullScreen);
        // The layout in which an item was chosen still shows its menu open.
        // What the item opens next (a question in a window of its own, which
        // leaves this one as it was last drawn, or a dialog) must not come up
        // over a menu that is gone: the window shows the menu closed first.
        if (m_Chose) LayOut(fullScreen);
    }
    // The draw lists of the last layout stay valid until the next one.
    m_Drawer.Draw(ImGui::GetDrawData(), m_Layouts);
}

void MainWindowUi::LayOut(bool fullScreen) {
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    m_Pointer.Apply();
    ImGui::NewFrame();
    m_Chose = false;
    DrawMenuBar(fullScreen);
    if (m_Dialog) DrawDialog();
    ImGui::Render();
    m_CloseDroppedList = false;
    m_LaidOut = true;
    m_LaidOutRevision = MainMenuBar().Revision();
    m_LaidOutFullScreen = fullScreen;
    if (m_SettleFrames > 0) --m_SettleFrames;
    ++m_Layouts;
}

void MainWindowUi::DrawMenuBar(bool fullScreen) {
    MenuBar& bar = MainMenuBar();
    // In a window the strip is always there, empty without a menu.
    const bool shown = !fullScreen || (bar.HasEntries() && (m_MouseInStrip || m_MenuOpen || m_Dialog));
    m_MenuOpen = false;
    if (!shown) {
        bar.SetHoverShown(false);
        return;
    }
    if (m_Dialog) ImGui::BeginDisabled();
    if (ImGui::BeginMainMenuBar()) {
        const std::vector<MenuBarEntry>& entries = bar.Entries();
        // Chosen items are taken after the walk: choosing changes nothing now.
        std::vector<int> chosen;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const MenuBarEntry& entry = entries[i];
            ImGui::PushID(static_cast<int>(i));
            std::string label = MenuLabelUtf8(entry.textCp932);
            if (entry.dropDown) {
                if (ImGui::BeginMenu(label.c_str())) {
                    for (std::size_t k = 0; k < entry.items.size(); ++k) {
                        const MenuCommandItem& item = entry.items[k];
                        if (item.separator) {
                            ImGui::Separator();
                            continue;
                        }
                        ImGui::PushID(static_cast<int>(k));
                        if (ImGui::MenuItem(MenuLabelUtf8(item.textCp932).c_str(), nullptr, item.checked,
                                            item.enabled))
                            chosen.push_back(item.id);
                        ImGui::PopID();
                    }
                    ImGui::EndMenu();
                }
            } else if (ImGui::MenuItem(label.c_str(), nullptr, entry.command.checked, entry.command.enabled)) {
                chosen.push_back(entry.command.id);
            }
            ImGui::PopID();
        }
        ImGui::EndMainMenuBar();
        for (int id : chosen) bar.Choose(id);
        m_Chose = !chosen.empty();
    }
    if (m_Dialog) ImGui::EndDisabled();
    m_MenuOpen = !m_Dialog && AnyPopupOpen();
    bar.SetHoverShown(fullScreen && (m_MouseInStrip || m_MenuOpen));
}

void MainWindowUi::DrawDialog() {
    DialogTemplate& dlg = *m_Dialog;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImVec2 content(dlg.width * kUnitX, dlg.height * kUnitY);
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f),
                           ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(content.x + style.WindowPadding.x * 2.0f,
                                    content.y + style.WindowPadding.y * 2.0f + ImGui::GetFrameHeight()));
    bool open = true;
    std::string caption = Utf8Text(dlg.captionCp932) + "###vld-dialog";
    // The dialog keeps the focus, but not from a list it dropped down, which
    // would close at once.
    if (!AnyPopupOpen()) ImGui::SetNextWindowFocus();
    if (ImGui::Begin(caption.c_str(), &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar)) {
        for (DialogControl& c : dlg.controls) DrawControl(c, kUnitX, kUnitY);
    }
    ImGui::End();
    if (!open) m_DialogCloseBox = true;
}

void MainWindowUi::DrawControl(DialogControl& c, float sx, float sy) {
    ImVec2 start = ImGui::GetCursorStartPos();
    ImGui::SetCursorPos(ImVec2(start.x + c.x * sx, start.y + c.y * sy));
    ImVec2 size(c.w * sx, c.h * sy);
    ImGui::PushID(c.id);
    ImGui::PushID(&c);
    switch (c.kind) {
    case DialogControl::Label: {
        std::string text = Utf8Text(c.textCp932);
        ImGui::TextUnformatted(text.c_str());
        break;
    }
    case DialogControl::Button: {
        std::string text = Utf8Text(c.textCp932);
        if (ImGui::Button(text.c_str(), size)) m_DialogCommands.push_back(c.id);
        break;
    }
    case DialogControl::TrackBar: {
        int lo = std::min(c.rangeMin, c.rangeMax), hi = std::max(c.rangeMin, c.rangeMax);
        if (c.vertical) {
            // The top of a vertical track bar is its lowest position.
            int shown = hi - (std::clamp(c.position, lo, hi) - lo);
            if (ImGui::VSliderInt("##bar", size, &shown, lo, hi, "")) {
                c.position = lo + (hi - shown);
                m_DialogCommands.push_back(c.id);
            }
        } else {
            int position = std::clamp(c.position, lo, hi);
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::SliderInt("##bar", &position, lo, hi, "")) {
                c.position = position;
                m_DialogCommands.push_back(c.id);
            }
            if (c.tickEvery > 0 && hi > lo) {
                // The ticks below the bar.
                ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                const float grab = ImGui::GetStyle().GrabMinSize;
                float left = min.x + grab * 0.5f, width = (max.x - min.x) - grab;
                ImDrawList* draw = ImGui::GetWindowDrawList();
                for (int v = lo; v <= hi; v += c.tickEvery) {
                    float x = left + width * static_cast<float>(v - lo) / static_cast<float>(hi - lo);
                    draw->AddLine(ImVec2(x, max.y + 2.0f), ImVec2(x, max.y + 6.0f), ImGui::GetColorU32(ImGuiCol_Text));
                }
            }
        }
        break;
    }
    case DialogControl::CheckBox: {
        std::string text = Utf8Text(c.textCp932) + "##box";
        if (ImGui::Checkbox(text.c_str(), &c.checked)) m_DialogCommands.push_back(c.id);
        break;
    }
    case DialogControl::DropDown: {
        ImGui::SetNextItemWidth(size.x);
        const bool valid = c.selected >= 0 && c.selected < static_cast<int>(c.itemsCp932.size());
        std::string preview = valid ? Utf8Text(c.itemsCp932[static_cast<std::size_t>(c.selected)]) : "";
        if (ImGui::BeginCombo("##list", preview.c_str())) {
            DrawChoices(c);
            if (m_CloseDroppedList) ImGui::CloseCurrentPopup();
            ImGui::EndCombo();
        }
        break;
    }
    case DialogControl::ListBox: {
        if (ImGui::BeginListBox("##list", size)) {
            DrawChoices(c);
            ImGui::EndListBox();
        }
        break;
    }
    case DialogControl::Preview: {
        int w = std::max(1, static_cast<int>(size.x)), h = std::max(1, static_cast<int>(size.y));
        if (SDL_Texture* t = PreviewTexture(c, w, h)) ImGui::Image(static_cast<ImTextureID>(t), ImVec2(w, h));
        break;
    }
    case DialogControl::TextBox: {
        std::string text = Utf8Text(c.textCp932);
        if (ImGui::BeginChild("##text", size, true)) {
            // Centred lines, as the read-only edit box shows them.
            std::size_t begin = 0;
            const float width = ImGui::GetContentRegionAvail().x;
            while (begin <= text.size()) {
                std::size_t end = text.find('\n', begin);
                if (end == std::string::npos) end = text.size();
                const char* b = text.data() + begin;
                const char* e = text.data() + end;
                float lineWidth = ImGui::CalcTextSize(b, e).x;
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - lineWidth) * 0.5f));
                ImGui::TextUnformatted(b, e);
                begin = end + 1;
            }
        }
        ImGui::EndChild();
        break;
    }
    }
    ImGui::PopID();
    ImGui::PopID();
}

void MainWindowUi::DrawChoices(DialogControl& c) {
    for (std::size_t i = 0; i < c.itemsCp932.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(Utf8Text(c.itemsCp932[i]).c_str(), static_cast<int>(i) == c.selected)) {
            c.selected = static_cast<int>(i);
            m_DialogCommands.push_back(c.id);
        }
        ImGui::PopID();
    }
}

SDL_Texture* MainWindowUi::PreviewTexture(const DialogControl& c, int width, int height) {
    std::string key = c.faceCp932 + '\n' + c.textCp932 + '\n' + std::to_string(c.facePixels) + 'x' +
                      std::to_string(width) + 'x' + std::to_string(height);
    if (m_Preview && key == m_PreviewKey) return m_Preview;
    if (m_Preview) {
        m_Drawer.ForgetTexture(m_Preview);
        SDL_DestroyTexture(m_Preview);
    }
    m_Preview = nullptr;
    m_PreviewKey = key;
    // Coverage in the blue byte, then black text on white.
    std::vector<uint32_t>& pixels = m_PreviewPixels;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    Font font;
    FontSpec spec;
    spec.face = c.faceCp932;
    spec.height = c.facePixels > 0 ? c.facePixels : 28;
    if (font.Create(spec)) {
        int tw = 0, th = 0;
        font.TextExtent(c.textCp932, tw, th);
        font.DrawCoverage(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, (width - tw) / 2,
                          (height - th) / 2, c.textCp932);
    }
    for (uint32_t& p : pixels) {
        uint32_t grey = 255u - (p & 0xFFu);
        p = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    }
    m_Preview = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (m_Preview) {
        SDL_UpdateTexture(m_Preview, nullptr, pixels.data(), width * 4);
        m_Drawer.SetTexturePixels(m_Preview, {pixels.data(), width, height});
    }
    return m_Preview;
}

int MainWindowUi::RunDialog(DialogTemplate& dlg, DialogProc& proc) {
    // One dialog at a time, as one modal owner allows.
    if (m_Dialog) return DialogProc::kClosed;
    m_Dialog = &dlg;
    m_DialogCommands.clear();
    m_DialogCloseBox = false;
    m_CloseDroppedList = false;
    proc.OnInit(dlg);
    m_SettleFrames = kSettleFrames;
    const Uint32 timerMs = static_cast<Uint32>(std::max(0, proc.TimerMs()));
    Uint32 nextTimer = SDL_GetTicks() + timerMs;
    int result = -1;
    while (result < 0) {
        m_Host.pumpEvents();
        if (m_Host.quitting()) {
            result = DialogProc::kClosed;
            break;
        }
        if (timerMs > 0 && SDL_TICKS_PASSED(SDL_GetTicks(), nextTimer)) {
            // A timer that polls (the volume dialog reads the mixer) mostly
            // finds nothing new: only a change is drawn.
            const DialogTemplate before = dlg;
            proc.OnTimer(dlg);
            nextTimer = SDL_GetTicks() + timerMs;
            if (!(dlg == before)) m_SettleFrames = kSettleFrames;
        }
        m_Host.present();
        std::vector<int> commands;
        commands.swap(m_DialogCommands);
        // A command may change what the dialog shows.
        if (!commands.empty()) m_SettleFrames = kSettleFrames;
        for (int id : commands) {
            int r = proc.OnCommand(dlg, id);
            if (r >= 0) {
                result = r;
                break;
            }
        }
        if (result < 0 && m_DialogCloseBox) result = DialogProc::kClosed;
        if (result < 0) SDL_Delay(kDialogPassMs);
    }
    m_Dialog = nullptr;
    m_DialogCommands.clear();
    return result;
}

}  // namespace vld
