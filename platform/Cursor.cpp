/*
 * Shows cursor pictures through SDL, or only records the requests, behind one replaceable output.
 * GetCursorOutput makes the SDL form when nothing is installed. SetImages accepts a whole set or
 * leaves the held one alone, and ShowImage then picks from that set by index. SetArrow drops the
 * set, so ShowImage does nothing until SetImages succeeds again.
 */
#include "platform/Cursor.h"

#include <SDL.h>

#include "platform/ErrorLog.h"

namespace vld {

bool RecordingCursorOutput::SetImages(const std::vector<CursorImage>& set) {
    if (refuse || set.empty()) return false;
    images = set;
    // Must be cleared before ShowImage(0), which returns early while the arrow is shown.
    arrow = false;
    ++imageSets;
    ShowImage(0);
    return true;
}

void RecordingCursorOutput::ShowImage(std::size_t index) {
    if (arrow || index >= images.size()) return;
    shown = index;
    shownHistory.push_back(index);
}

void RecordingCursorOutput::SetArrow() {
    images.clear();
    arrow = true;
    shown = 0;
}

namespace {

class SdlCursorOutput : public CursorOutput {
public:
    // After SDL_Quit the cursors are SDL's to have freed already.
    ~SdlCursorOutput() override {
        if (SDL_WasInit(SDL_INIT_VIDEO)) Free(m_Cursors);
    }

    bool SetImages(const std::vector<CursorImage>& images) override {
        // Without a video subsystem (tests, headless runs) there is no cursor to set.
        if (images.empty() || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
        std::vector<SDL_Cursor*> made;
        for (const CursorImage& image : images) {
            // SDL will read height rows of width pixels straight from the vector, so its size has
            // to match exactly.
            if (image.width <= 0 || image.height <= 0 ||
                image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
                Free(made);
                return false;
            }
            // The surface borrows the image's pixels without copying them; it lives only until the
            // cursor has been made.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint32_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
                SDL_PIXELFORMAT_ARGB8888);
            SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, image.hotX, image.hotY) : nullptr;
            if (surface) SDL_FreeSurface(surface);
            if (!cursor) {
                CErrorLog::Write("CursorOutput::SetImages: SDL_CreateColorCursor failed: %s", SDL_GetError());
                // Frees just the cursors made in this call; m_Cursors is untouched, so the old set
                // stays usable.
                Free(made);
                return false;
            }
            made.push_back(cursor);
        }
        // The new cursor is set before the old ones go, so the arrow never flashes.
        SDL_SetCursor(made[0]);
        Free(m_Cursors);
        m_Cursors = std::move(made);
        return true;
    }

    void ShowImage(std::size_t index) override {
        if (index < m_Cursors.size()) SDL_SetCursor(m_Cursors[index]);
    }

    void SetArrow() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        // The arrow is set before the held cursors are freed, so the one on show is not freed
        // while in use. SDL owns the default cursor, and it never enters m_Cursors.
        if (SDL_Cursor* standard = SDL_GetDefaultCursor()) SDL_SetCursor(standard);
        Free(m_Cursors);
    }

private:
    static void Free(std::vector<SDL_Cursor*>& cursors) {
        for (SDL_Cursor* c : cursors) SDL_FreeCursor(c);
        // Emptying the list keeps ShowImage from using freed cursors and a later Free from
        // releasing them twice.
        cursors.clear();
    }

    std::vector<SDL_Cursor*> m_Cursors;
};

// Never destroyed: the cursors go in ShutdownPlatform, before SDL does.
std::unique_ptr<CursorOutput>& Installed() {
    static auto* output = new std::unique_ptr<CursorOutput>;
    return *output;
}

}  // namespace

CursorOutput& GetCursorOutput() {
    auto& output = Installed();
    if (!output) output = std::make_unique<SdlCursorOutput>();
    return *output;
}

// Destroys the previous output, so references obtained earlier from GetCursorOutput are no longer
// valid.
void SetCursorOutput(std::unique_ptr<CursorOutput> output) { Installed() = std::move(output); }

}  // namespace vld
