/*
 * Holds the helpers the sound channels share: reading sound files through the resource layer,
 * converting definition numbers, comparing name prefixes, and saving or loading a channel's common
 * block.
 */
#include "sound/SoundFiles.h"

#include <algorithm>
#include <climits>

#include "core/Cp932.h"
#include "core/ResourceFile.h"
#include "core/Serialize.h"
#include "platform/Audio.h"

void InstallSoundFileLoader() {
    if (vld::HasSoundFileLoader()) return;
    vld::SetSoundFileLoader([](const std::string& name, std::vector<uint8_t>& out) {
        ZResourceFile f;
        return f.ReadToVector(name, out) == 0;
    });
}

int SoundFixedToInt(int64_t value) {
    // Division drops the fraction toward zero: 250000000 gives 2 and -150000000 gives -1. The
    // quotient can still exceed an int, hence the clamp before the cast.
    int64_t i = value / 100000000;
    return static_cast<int>(std::clamp<int64_t>(i, INT_MIN, INT_MAX));
}

bool SoundNameHasPrefix(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size()) return false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(name[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        // The second byte of a double-byte letter can equal an ASCII letter, so folding its case
        // would make different characters match. The length check above also covers name[i + 1].
        if (cp932::IsLeadByte(a) && i + 1 < prefix.size()) {
            if (a != b || name[i + 1] != prefix[i + 1]) return false;
            ++i;
            continue;
        }
        if (lower(a) != lower(b)) return false;
    }
    return true;
}

bool SerializeChannelBlock(ZSerialize& s, bool save, const char* tag, ZChannelBlock& block) {
    s.SetMode(save);
    if (!s.Start(tag)) return false;
    // Saving and loading run the same calls in the same order; SetMode decides the direction.
    s.Set(block.fileName, "m_FileName");
    s.Set(block.fileNameReady, "m_FileNameReady");
    s.Set(block.fadeSpeed, "m_FadeSpeed");
    s.Set(block.isPlay, "is_play");
    s.Set(block.enabled, "m_Enabled");
    s.End();
    return true;
}
