// Inside of the debug window, shared by its holder and its SDL form.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/DebugWindow.h"

namespace vld {

struct DebugWindowContent {
    std::vector<std::string> linesCp932;
    std::vector<std::string> linesUtf8;
    int selected = -1;
    bool scrollToSelected = false;  // a new line arrived: bring it into view
    bool changed = false;           // needs a redraw
};

class DebugWindowImpl {
public:
    virtual ~DebugWindowImpl() = default;
    virtual bool IsClosed() const = 0;
    virtual void UserClose() = 0;
};

// Null when the desktop refuses the window. The content outlives the window.
std::unique_ptr<DebugWindowImpl> CreateSdlDebugWindow(const DebugWindowPlacement& placement,
                                                      const char* captionUtf8,
                                                      DebugWindowContent& content);

// The main window's frame as the desktop reports it (exists false without SDL
// video or a main window).
MainWindowFrame SdlMainWindowFrame();

}  // namespace vld
