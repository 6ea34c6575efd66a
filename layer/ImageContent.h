// ZImageContent: a layer that shows one picture (or a solid plane): image 0
// in cell 0. The file name is an image spec, so it may carry load options.
#pragma once
#include <memory>
#include <string>

#include "layer/LayerContent.h"

class ZImageContent final : public ZFileContent {
public:
    void Load(const std::string& fileName) override;
    void GetImageSize(int* width, int* height) override;
    bool IsStill() const override { return true; }
};

std::unique_ptr<ZLayerContent> MakeImageContent();
