// ZZcmFile: the clickable map layer (.zcm). A colour-coded map picture of the
// scene's size makes buttons of any shape: every colour region (code
// (R / 64) * 16 + (G / 64) * 4 + B / 64, 1..63; 0 is the background) becomes
// button c on cell c, hit exactly by its own pixels, and its picture is the
// same region cut out of a second picture, shown while hovered or pressed.
// Scripts wait on it like on a button layer; the chosen region's number is
// left in the system's LastSelect.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "layer/ButtonLayer.h"

class ZZcmFile final : public ZButtonContent {
public:
    static constexpr int kCodes = 64;
    // The region code of a map pixel (0xAARRGGBB).
    static constexpr int RegionCode(uint32_t pixel) {
        return static_cast<int>(((pixel >> 22) & 3) * 16 + ((pixel >> 14) & 3) * 4 + ((pixel >> 6) & 3));
    }

    void Load(const std::string& fileName) override;
    // The bound on the pixels of all region images together (the regions
    // past it are left out, logged); returns the previous bound.
    static int64_t SetMaxRegionPixels(int64_t pixels);

private:
    // The keys, the two pictures, the region images and their buttons; false
    // (logged) when a step stopped the reading before any image was made.
    bool LoadClickMapDefinition();
};

std::unique_ptr<ZLayerContent> MakeZcmFile();
