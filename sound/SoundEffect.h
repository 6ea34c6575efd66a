// Sound effects: a ZSoundEffectSet is a numbered list of ZSoundEffectSlots,
// each one sound file with the rules for starting it. A slot either starts a
// new overlapping instance on every start (at most once per given number of
// frames) or is exclusive: one instance, further starts queued while it
// plays. Slots of one group stop each other. Filled from a ".zse" definition
// file or one slot at a time from single sound files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

class ZScriptFile;
class ZSerialize;

class ZSoundEffectSlot {
public:
    ZSoundEffectSlot() = default;
    ~ZSoundEffectSlot();
    ZSoundEffectSlot(const ZSoundEffectSlot&) = delete;
    ZSoundEffectSlot& operator=(const ZSoundEffectSlot&) = delete;

    void LoadInstance();
    void Preload();
    void Play(bool loop);
    void Update();
    void StopAll();
    // Negative: the slot's fade time.
    void FadeOut(int ms);
    bool IsFading();
    bool IsPlaying();
    // Looping and not fading.
    bool SaveInfoIsPlay() const { return m_Looping && !m_Fading; }
    void PruneStopped();
    void DestroyInstances();
    void DestroyFaders();
    int InstanceCount() const { return static_cast<int>(m_Instances.size()); }

    std::string m_FileName;
    bool m_Exclusive = false;
    int m_RepeatLimit = 0;
    bool m_Preload = true;
    int m_MinInterval = 1;
    int m_FadeTime = 2000;
    int m_Group = -1;
    bool m_Looping = false;
    int m_Queued = 0;
    bool m_QueuedLoop = false;
    int m_FramesSinceStart = 1;
    bool m_Fading = false;

private:
    void CountFrame();  // frames since start grows by one (and stops at the top)

    std::vector<std::unique_ptr<CSound>> m_Instances;
    std::vector<std::unique_ptr<CSoundFader>> m_Faders;
};

class ZSoundEffectSet {
public:
    ZSoundEffectSet() = default;
    ~ZSoundEffectSet() { Clear(); }
    ZSoundEffectSet(const ZSoundEffectSet&) = delete;
    ZSoundEffectSet& operator=(const ZSoundEffectSet&) = delete;

    void Load(const std::string& name);
    void Clear();
    void Play(int i);
    void PlayLoop(int i);
    void Stop(int i);
    void FadeOut(int i, int ms);
    bool IsPlaying(int i);
    void StopAll();
    void Update();
    // Fills the set from a parsed ".zse" file (also the button sounds of a cell control).
    void LoadSoundEffectDefinition(ZScriptFile& file);

    // The block "SND".
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);

    int SlotCount() const { return static_cast<int>(m_Slots.size()); }
    // Null for a bad index.
    ZSoundEffectSlot* Slot(int i);

    bool m_Enabled = true;
    std::string m_FileName;

private:
    std::vector<std::unique_ptr<ZSoundEffectSlot>> m_Slots;
};

extern ZSoundEffectSet* g_SoundEffectSet;
