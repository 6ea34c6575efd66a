// Windows cursor files read from memory: .cur (an icon directory of BMP or PNG
// images with their AND masks and hotspots; .ico files are taken too, hotspot
// in the middle) and .ani (RIFF "ACON": "anih", optional "seq " and "rate",
// and a "LIST" "fram" of "icon" chunks that are each a .cur file). Every size
// and offset read from the file is checked; nothing here touches a device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Cursor.h"

// One step of an animation: which image, and for how long.
struct ZCursorStep {
    std::size_t image = 0;
    int durationMs = 0;
};

struct ZCursorData {
    std::vector<vld::CursorImage> images;
    // Empty for a still cursor (image 0 alone).
    std::vector<ZCursorStep> steps;
};

// Results of DecodeCursorFile.
enum ZCursorResult : int {
    kCursorOk = 0,
    kCursorNotCursor = 1,  // neither a cursor directory nor a RIFF "ACON"
    kCursorDamaged = 2,    // the right kind, but cut short or out of range
};

// Cursor sides above this are refused (Windows' own limit).
inline constexpr int kCursorMaxSide = 256;
// Bounds on what an animation may hold.
inline constexpr std::size_t kCursorMaxFrames = 256;
inline constexpr std::size_t kCursorMaxSteps = 4096;

// Decodes a .cur, .ico or .ani file by its content. On failure `out` is empty
// and `error` (when given) says why, for the log.
int DecodeCursorFile(const uint8_t* data, std::size_t size, ZCursorData& out, std::string* error = nullptr);
