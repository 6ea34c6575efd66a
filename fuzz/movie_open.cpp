// The movie decoder on outside bytes: open, every picture and all the sound.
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
    int64_t ms = 0;
    for (int i = 0; i < 64 && decoder.NextPicture(picture, ms); ++i) {
    }
    for (int i = 0; i < 64 && decoder.ReadSoundAhead(decoder.SoundDecodedMs() + 1000); ++i) {
    }
    std::vector<float> sound;
    decoder.TakeSound(sound);
    decoder.SeekMs(0);
    decoder.NextPicture(picture, ms);
    return 0;
}
