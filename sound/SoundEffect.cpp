/*
 * Starts, queues, fades and stops numbered sound effects. The set finds a slot by index and passes
 * the call on; the slot owns its sound instances and the faders that point at them, so faders have
 * to go before the instances they target. Update must run once a frame: it starts queued sounds,
 * drops finished instances, ends fades and counts the frames that space out starts. A definition
 * file fills the set in passes, first the file names that number the slots, then the settings that
 * refer to those numbers.
 */
#include "sound/SoundEffect.h"

#include "core/Serialize.h"
#include "script/Definition.h"
#include "script/ScriptFile.h"
#include "sound/SoundFiles.h"

ZSoundEffectSet* g_SoundEffectSet = nullptr;

// --- ZSoundEffectSlot ---

ZSoundEffectSlot::~ZSoundEffectSlot() {
    StopAll();
    DestroyInstances();
}

// Gives the slot its first instance and does nothing once there is one. A failed load clears the
// name, so Play returns early afterwards instead of trying the file again.
void ZSoundEffectSlot::LoadInstance() {
    if (m_FileName.empty() || !m_Instances.empty()) return;
    InstallSoundFileLoader();
    auto s = std::make_unique<CSound>();
    if (s->Load(m_FileName)) m_Instances.push_back(std::move(s));
    else m_FileName.clear();  // silent from now on
}

void ZSoundEffectSlot::Preload() {
    if (m_Preload) LoadInstance();
    // Lets the very first start through: with an interval of 10, the initial count of 1 would hold
    // it back.
    m_FramesSinceStart = m_MinInterval;
}

void ZSoundEffectSlot::Play(bool loop) {
    if (m_FileName.empty()) return;
    if (m_Instances.empty()) {
        LoadInstance();
        if (m_Instances.empty()) return;
    }
    if (m_Exclusive) {
        // A queued loop would never end, so nothing can usefully wait behind it.
        if (m_QueuedLoop) return;
        CSound& first = *m_Instances.front();
        if (!first.IsPlay()) {
            first.SetLoop(loop);
            first.Play();
        } else {
            // A negative limit means no limit. With a limit of 2, three more starts during
            // playback take m_Queued to 1, then 2, and leave it there.
            if (m_RepeatLimit < 0 || m_Queued < m_RepeatLimit) ++m_Queued;
            m_QueuedLoop = loop;
        }
    } else if (m_FramesSinceStart >= m_MinInterval) {
        // Every accepted start loads an instance of its own, which lets the sounds overlap.
        auto s = std::make_unique<CSound>();
        if (s->Load(m_FileName)) {
            s->SetLoop(loop);
            s->Play();
            m_Instances.push_back(std::move(s));
        }
        // Update adds one a frame from here, so with an interval of 3 the next start is accepted
        // after three updates. A failed load resets the count too.
        m_FramesSinceStart = 0;
    }
    if (loop) m_Looping = true;
    // A new start ends the fade; the faders go with it, so pruning can never
    // leave one pointing at a destroyed instance.
    if (m_Fading) DestroyFaders();
    m_Fading = false;
}

void ZSoundEffectSlot::Update() {
    if (m_Exclusive && m_Queued > 0 && !m_Instances.empty() && !m_Instances.front()->IsPlay()) {
        CSound& first = *m_Instances.front();
        first.SetLoop(m_QueuedLoop);
        first.Play();
        // A loop uses up the whole queue, since it does not end by itself; a single start takes
        // one off.
        if (m_QueuedLoop) {
            m_Queued = 0;
            // The looping start it stood for has now happened.
            m_QueuedLoop = false;
        } else {
            --m_Queued;
        }
        if (!m_Fading) {
            CountFrame();
            return;
        }
    }
    // Pruning waits while a fade runs, because the faders hold plain pointers to the instances.
    if (!m_Exclusive && !m_Fading) {
        PruneStopped();
        CountFrame();
        return;
    }
    if (m_Fading) {
        bool any = false;
        for (auto& f : m_Faders) any = any || f->IsFading();
        // With no instances there are no faders either, so such a fade ends at the first update.
        // StopAll also clears m_Fading and m_Looping.
        if (!any) {
            StopAll();
            PruneStopped();
        }
    }
    CountFrame();
}

void ZSoundEffectSlot::CountFrame() {
    // Stopping at the maximum avoids signed overflow, and a negative count would block further
    // starts.
    if (m_FramesSinceStart < INT32_MAX) ++m_FramesSinceStart;
}

void ZSoundEffectSlot::StopAll() {
    for (auto& s : m_Instances) s->Stop();
    DestroyFaders();
    m_Looping = false;
}

void ZSoundEffectSlot::FadeOut(int ms) {
    if (ms < 0) ms = m_FadeTime;
    // Faders of an earlier fade are dropped, then one is made for each instance held now.
    m_Faders.clear();
    for (auto& s : m_Instances) {
        auto f = std::make_unique<CSoundFader>();
        f->SetTarget(s.get());
        f->FadeOut(ms);
        m_Faders.push_back(std::move(f));
    }
    m_Fading = true;
}

bool ZSoundEffectSlot::IsFading() {
    for (auto& f : m_Faders)
        if (f->IsFading()) return true;
    return false;
}

bool ZSoundEffectSlot::IsPlaying() {
    for (auto& s : m_Instances)
        if (s->IsPlay()) return true;
    return false;
}

void ZSoundEffectSlot::PruneStopped() {
    if (m_Instances.size() < 2) return;
    // Runs from the back so that erasing does not shift the entries still to be checked. With
    // three instances it visits 2, then 1; instance 0 is kept, so the slot stays loaded.
    for (std::size_t i = m_Instances.size(); i-- > 1;)
        if (!m_Instances[i]->IsPlay()) m_Instances.erase(m_Instances.begin() + static_cast<std::ptrdiff_t>(i));
}

void ZSoundEffectSlot::DestroyInstances() {
    m_Faders.clear();
    m_Instances.clear();
}

void ZSoundEffectSlot::DestroyFaders() {
    m_Faders.clear();
    m_Fading = false;
}

// --- ZSoundEffectSet ---

ZSoundEffectSlot* ZSoundEffectSet::Slot(int i) {
    if (i < 0 || i >= SlotCount()) return nullptr;
    return m_Slots[static_cast<std::size_t>(i)].get();
}

void ZSoundEffectSet::Load(const std::string& name) {
    if (!m_Enabled || name.empty()) return;
    std::string ext = PathExtension(name);
    if (ext == "zse") {
        ZScriptFile file;
        if (!file.Load(name)) return;
        LoadSoundEffectDefinition(file);
        // Set after the definition is loaded, because that clears the set and m_FileName with it.
        m_FileName = name;
    } else if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        auto slot = std::make_unique<ZSoundEffectSlot>();
        slot->m_FileName = name;
        // A single file is appended as the next slot and is read at its first Play.
        slot->m_Preload = false;
        m_Slots.push_back(std::move(slot));
    }
}

void ZSoundEffectSet::Clear() {
    while (!m_Slots.empty()) m_Slots.pop_back();
    m_FileName.clear();
}

void ZSoundEffectSet::Play(int i) {
    if (!m_Enabled) return;
    ZSoundEffectSlot* slot = Slot(i);
    if (!slot) return;
    // Group -1 means no group. The slot itself is among those stopped, so its own earlier sound is
    // cut before the new start.
    if (slot->m_Group != -1)
        for (int k = SlotCount() - 1; k >= 0; --k) {
            ZSoundEffectSlot& other = *m_Slots[static_cast<std::size_t>(k)];
            if (other.m_Group == slot->m_Group && other.IsPlaying()) other.StopAll();
        }
    slot->Play(false);
}

void ZSoundEffectSet::PlayLoop(int i) {
    if (ZSoundEffectSlot* slot = Slot(i)) slot->Play(true);
}

void ZSoundEffectSet::Stop(int i) {
    if (ZSoundEffectSlot* slot = Slot(i)) slot->StopAll();
}

void ZSoundEffectSet::FadeOut(int i, int ms) {
    if (ZSoundEffectSlot* slot = Slot(i)) slot->FadeOut(ms);
}

bool ZSoundEffectSet::IsPlaying(int i) {
    ZSoundEffectSlot* slot = Slot(i);
    return slot && slot->IsPlaying();
}

void ZSoundEffectSet::StopAll() {
    for (int k = SlotCount() - 1; k >= 0; --k) m_Slots[static_cast<std::size_t>(k)]->StopAll();
}

void ZSoundEffectSet::Update() {
    for (int k = SlotCount() - 1; k >= 0; --k) m_Slots[static_cast<std::size_t>(k)]->Update();
}

void ZSoundEffectSet::LoadSoundEffectDefinition(ZScriptFile& file) {
    Clear();
    const std::string dir = file.Directory();
    file.SelectDefinition("$SEF");
    std::string value;
    while (file.NextDefString(value, std::string())) {
        auto slot = std::make_unique<ZSoundEffectSlot>();
        // An empty name still takes a slot, which keeps the later numbers in step, and stays
        // without the directory so that Play sees it as empty.
        slot->m_FileName = value.empty() ? value : dir + value;
        m_Slots.push_back(std::move(slot));
    }
    if (m_Slots.empty()) return;

    int64_t v = 0;
    file.SelectDefinition("#SEE");
    while (file.NextDefNumber(v, 0))
        if (ZSoundEffectSlot* s = Slot(SoundFixedToInt(v))) s->m_Exclusive = true;

    // Pairs of (slot, value); false when a pair was cut short.
    auto pairs = [&](const char* key, auto apply) {
        file.SelectDefinition(key);
        int64_t pair[2];
        for (;;) {
            int r = file.ReadDefNumbers(pair, 2);
            if (r == 1) return true;
            if (r == -1) return false;
            // A line with slot 2 and value 500 arrives as 200000000 and 50000000000 and is scaled
            // back here. Pairs naming a slot that does not exist are passed over.
            if (ZSoundEffectSlot* s = Slot(SoundFixedToInt(pair[0]))) apply(*s, SoundFixedToInt(pair[1]));
        }
    };
    if (!pairs("#SES", [](ZSoundEffectSlot& s, int n) { s.m_RepeatLimit = n; })) return;
    if (!pairs("#SEM", [](ZSoundEffectSlot& s, int n) { s.m_MinInterval = n; })) return;
    pairs("#SET", [](ZSoundEffectSlot& s, int n) { s.m_FadeTime = n; });
    file.SelectDefinition("#SEP");
    while (file.NextDefNumber(v, 0))
        if (ZSoundEffectSlot* s = Slot(SoundFixedToInt(v))) s->m_Preload = false;
    if (!pairs("#SEG", [](ZSoundEffectSlot& s, int n) { s.m_Group = n; })) return;
    // Comes last because Preload depends on m_Preload and m_MinInterval, which the passes above
    // may change.
    for (int k = SlotCount() - 1; k >= 0; --k) m_Slots[static_cast<std::size_t>(k)]->Preload();
}

void ZSoundEffectSet::SaveState(ZSerialize& s) {
    std::vector<int32_t> isPlay, fadeSpeed;
    for (auto& slot : m_Slots) {
        isPlay.push_back(slot->SaveInfoIsPlay() ? 1 : 0);
        fadeSpeed.push_back(slot->m_FadeTime);
    }
    s.SetMode(true);
    if (!s.Start("SND")) return;
    s.Set(m_Enabled, "m_Enabled");
    s.Set(m_FileName, "m_FileName");
    s.Set(&isPlay, "IsPlayTable");
    s.Set(&fadeSpeed, "FadeSpeedTable");
    s.End();
}

void ZSoundEffectSet::LoadState(ZSerialize& s) {
    StopAll();
    s.SetMode(false);
    if (!s.Start("SND")) return;
    bool enabled = m_Enabled;
    std::string fileName;
    std::vector<int32_t> isPlay, fadeSpeed;
    s.Set(enabled, "m_Enabled");
    s.Set(fileName, "m_FileName");
    s.Set(&isPlay, "IsPlayTable");
    s.Set(&fadeSpeed, "FadeSpeedTable");
    s.End();
    Load(fileName);
    m_Enabled = enabled;
    // The saved tables may be shorter or longer than the slot list, so the shortest of the three
    // sets the end. Slots saved as looping start again as loops.
    for (std::size_t i = 0; i < m_Slots.size() && i < isPlay.size() && i < fadeSpeed.size(); ++i) {
        m_Slots[i]->m_FadeTime = fadeSpeed[i];
        if (isPlay[i] != 0) m_Slots[i]->Play(true);
    }
}
