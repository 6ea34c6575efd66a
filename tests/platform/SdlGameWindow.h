// The real backend with a game window, for tests of the SDL forms (SDL's
// dummy video driver in CI), and the debug window set to follow the backend.
#pragma once
#include <SDL2/SDL.h>

#include <string>

#include "platform/DebugWindow.h"
#include "platform/Platform.h"

// False, with SDL's reason, when there is no SDL video to open a window on.
inline bool OpenSdlGameWindow(std::string& whyNot) {
    vld::SetBackend(vld::MakeSdlBackend());
    vld::MainWindowSpec spec;
    spec.captionUtf8 = "game";
    if (!vld::GetBackend().CreateMainWindow(spec)) {
        whyNot = SDL_GetError();
        return false;
    }
    vld::SetDebugWindowKind(vld::DebugWindowKind::Automatic);
    return true;
}
