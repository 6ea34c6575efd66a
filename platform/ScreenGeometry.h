// Pure geometry of the main window and the scaled screen picture.
#pragma once
#include "platform/Platform.h"

namespace vld {

// The window position that means "centre on the usable desktop".
constexpr int kCentreWindow = 2147483647;

// Client position of a window of the given client size: centred in bounds when
// either coordinate is kCentreWindow, otherwise clamped into bounds (a window
// larger than bounds is put at its top-left corner).
void PlaceWindow(int left, int top, int width, int height, const Rect& bounds, int& x, int& y);

// The largest rectangle of the picture's aspect that fits the output, centred.
Rect FitKeepingAspect(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);

// A point of the output (window) mapped to a picture pixel through the fitted
// rectangle, clamped into the picture; and back again (to the pixel's centre).
void OutputToPicture(int ox, int oy, int outputWidth, int outputHeight, int pictureWidth,
                     int pictureHeight, int& px, int& py);
void PictureToOutput(int px, int py, int outputWidth, int outputHeight, int pictureWidth,
                     int pictureHeight, int& ox, int& oy);

}  // namespace vld
