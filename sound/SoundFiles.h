// What the three sound channels share: the kit's sound file loader reading
// through the engine's resource files, and the integer part of a number
// read from a definition line.
#pragma once
#include <cstdint>
#include <string>

// Makes the kit's sounds read their files through ZResourceFile (plain files,
// folder archives, scrambled files). Called by every channel's constructor;
// a loader already installed (a test's) is kept.
void InstallSoundFileLoader();

// The integer part of a fixed-point number, kept within the range of an int.
int SoundFixedToInt(int64_t value);

// Whether name begins with prefix: ASCII letters compared without case, the
// two bytes of a double-byte letter compared exactly.
bool SoundNameHasPrefix(const std::string& name, const std::string& prefix);

class ZSerialize;

// The members the music and voice blocks share, in their saved order.
struct ZChannelBlock {
    std::string fileName;
    std::string fileNameReady;
    int32_t fadeSpeed = 2000;
    bool isPlay = false;
    bool enabled = true;
};
// Writes (save) or reads (load) the block `tag`; false when the block is not
// there to load (nothing is read then).
bool SerializeChannelBlock(ZSerialize& s, bool save, const char* tag, ZChannelBlock& block);

// The loading order the music and voice channels share: stop, read the block,
// drop the script's waits, prepare the saved piece, start it again only when
// it was looping, then prepare the saved ready piece.
template <class Channel>
void LoadChannelState(Channel& channel, ZSerialize& s, const char* tag) {
    channel.Stop();
    ZChannelBlock block;
    block.fadeSpeed = channel.m_FadeSpeed;
    block.enabled = channel.m_Enabled;
    if (!SerializeChannelBlock(s, false, tag, block)) return;
    channel.m_FadeSpeed = block.fadeSpeed;
    channel.ClearWaits();
    channel.m_Enabled = block.enabled;
    channel.Prepare(block.fileName);
    if (block.isPlay) channel.Play(true);
    else channel.Stop();
    channel.Prepare(block.fileNameReady);
}
