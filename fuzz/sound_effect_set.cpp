// Sound-effect definitions and the sound blocks of save data from outside.
// The first byte picks the input: a ".zse" file read into a set whose slots
// are then started, faded and updated; or save data whose BGM, VOI and SND
// blocks the three channels load. Sound files named by the data do not
// exist, so nothing is decoded; the indexes, counts and tables are what is
// under test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Serialize.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "script/ScriptFile.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    if (size < 1) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        ZSerialize z;
        if (!z.LoadFromBytes(data + 1, size - 1, data[0] & 2 ? -1 : 0)) return 0;
        ZBgmChannel bgm;
        ZVoiceChannel voice;
        ZSoundEffectSet set;
        bgm.LoadState(z);
        voice.LoadState(z);
        set.LoadState(z);
        bgm.Update();
        voice.Update();
        set.Update();
        return 0;
    }
    ZScriptFile file;
    if (!file.LoadFromMemory("se/fuzz.zse", rest)) return 0;
    ZSoundEffectSet set;
    set.LoadSoundEffectDefinition(file);
    for (int i = -1; i <= set.SlotCount(); ++i) {
        set.Play(i);
        set.PlayLoop(i);
        set.FadeOut(i, i * 10);
        set.IsPlaying(i);
    }
    set.Update();
    set.StopAll();
    ZSerialize z;
    set.SaveState(z);
    set.LoadState(z);
    return 0;
}
