// The mouse cursor's picture: colour cursors made from 32-bit images, or the
// system arrow. The SDL form makes one SDL cursor per image; tests install the
// recording form, which keeps what it was asked to show. Showing and hiding
// the cursor is the input device's (InputDevice::ShowCursor).
//
//   vld::GetCursorOutput().SetImages(images);   // shows image 0
//   vld::GetCursorOutput().ShowImage(2);        // a later frame of an animation
//   vld::GetCursorOutput().SetArrow();
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vld {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down, width x height
};

class CursorOutput {
public:
    virtual ~CursorOutput() = default;
    // Replaces the held cursors by these images and shows image 0. False when
    // they cannot all be made: the cursor shown before stays.
    virtual bool SetImages(const std::vector<CursorImage>& images) = 0;
    // Shows one of the images of the last SetImages; other indexes are ignored.
    virtual void ShowImage(std::size_t index) = 0;
    // The system's standard arrow; the held images are dropped.
    virtual void SetArrow() = 0;
};

// Keeps what it was asked for, for tests.
class RecordingCursorOutput : public CursorOutput {
public:
    bool SetImages(const std::vector<CursorImage>& images) override;
    void ShowImage(std::size_t index) override;
    void SetArrow() override;

    bool refuse = false;              // SetImages fails, as a platform that cannot make cursors
    std::vector<CursorImage> images;  // the held set
    bool arrow = true;                // the arrow is shown
    std::size_t shown = 0;            // index shown while !arrow
    int imageSets = 0;                // successful SetImages calls
    std::vector<std::size_t> shownHistory;  // every image shown, in order
};

// The output in use: the SDL form unless a test installed another.
CursorOutput& GetCursorOutput();
// Installs an output (null: the SDL form again).
void SetCursorOutput(std::unique_ptr<CursorOutput> output);

}  // namespace vld
