// One run of a sound reader on outside bytes: open, decode a bounded number
// of frames, seek back and decode again. Frame counts may never exceed what
// was asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/SoundReader.h"

inline int FuzzSoundReader(vld::SoundFormat format, const uint8_t* data, size_t size) {
    auto reader = vld::OpenSoundReaderAs(format, std::vector<uint8_t>(data, data + size));
    if (!reader) return 0;
    if (reader->Channels() < 1 || reader->Channels() > 2 || reader->Rate() < 1) __builtin_trap();
    std::vector<float> buf(256 * 2);
    int total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 64 && total < 100000; ++i) {
            int got = reader->Read(buf.data(), 256);
            if (got < 0 || got > 256) __builtin_trap();
            if (got == 0) break;
            total += got;
        }
        reader->Seek(pass == 0 ? 0 : total / 2);
    }
    return 0;
}
