// The set-up of the fuzz targets for layer kinds: no debug window (as in full
// screen), a small screen, the bytes written as the kind's definition file and
// loaded by a fresh content on a fresh cell control.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/System.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzSetup.h"
#include "layer/CellControl.h"
#include "platform/DebugWindow.h"

template <typename Content>
struct FuzzLayerKind {
    FuzzLayerKind(const uint8_t* data, size_t size, const std::string& fileName) {
        FuzzSmallScreen(16, 12);
        FuzzPut(fileName, data, size);
        content.SetCellControl(&cells);
        content.Load(fileName);
    }
    ZCellControl cells;
    Content content;
};
