// The MP3 sound reader on outside bytes.
#include "fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzSoundReader(vld::SoundFormat::Mp3, data, size);
}
