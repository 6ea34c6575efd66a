// The movie decoder on outside bytes: open, every picture and all the sound,
// as a player asks for them, then back to the start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vld::MovieDecoder decoder;
    std::string error;
    if (!decoder.Open(std::vector<uint8_t>(data, data + size), &error)) return 0;
    CSurface32 picture;
    std::vector<float> sound(2 * 4410);
    int64_t ms = 0;
    for (int i = 0; i < 64 && !decoder.AtEnd(); ++i) {
        const int64_t now = 100 * i;
        decoder.ReadSound(sound.data(), 4410);
        while (decoder.PeekPicture(now, ms) && ms <= now) decoder.TakePicture(i % 2 ? &picture : nullptr);
    }
    decoder.SkipSound(44100);
    decoder.NextPicture(picture, ms);
    decoder.SeekMs(0);
    decoder.NextPicture(picture, ms);
    decoder.ReadSound(sound.data(), 4410);
    return 0;
}
