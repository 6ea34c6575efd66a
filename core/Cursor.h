// The game's mouse cursor: a cursor file of the game data (still or animated)
// or the standard arrow. The picture goes to the platform's cursor output; an
// animated cursor moves on by its own rates in UpdateMouseCursor, once a frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CursorFile.h"

class ZMouseCursor {
public:
    // Reads gameFolder + name through the resource-file reader and shows it;
    // the empty name is the standard arrow. A file that cannot be read or is
    // no cursor leaves the cursor as it was. 0 shown; 1 not readable; 2 no
    // cursor (or a damaged one); 3 the platform could not make it.
    int Load(const std::string& name, const std::string& gameFolder, int64_t nowMs);
    // Moves an animated cursor to the step due at nowMs.
    void Update(int64_t nowMs);

    bool IsAnimated() const { return !m_Steps.empty(); }
    std::size_t CurrentStep() const { return m_Step; }

private:
    std::vector<ZCursorStep> m_Steps;
    std::size_t m_Step = 0;
    int64_t m_StepStartMs = 0;
};

// The engine's one cursor, on the backend's clock.
int LoadMouseCursor(const std::string& name, const std::string& gameFolder);
void UpdateMouseCursor();
