/*
 * Plays one voice at a time from a pair of sounds: Prepare loads the ready one, and Play releases
 * the current one and swaps the two. A voice muted by its name prefix goes through the same steps
 * without sounding. Update ends finished fades and then the script's waits.
 */
#include "sound/VoiceChannel.h"

#include <algorithm>

#include "core/Serialize.h"
#include "core/System.h"
#include "sound/SoundFiles.h"

ZVoiceChannel* g_VoiceChannel = nullptr;

namespace {
int VoiceVolume() { return g_System.Config.m_VoiceMaxVolume; }
}  // namespace

ZVoiceChannel::ZVoiceChannel() : m_Current(std::make_unique<CSound>()), m_Ready(std::make_unique<CSound>()) {
    InstallSoundFileLoader();
}

ZVoiceChannel::~ZVoiceChannel() = default;

bool ZVoiceChannel::Prepare(const std::string& name) {
    if (!m_Enabled) return true;
    if (name.empty()) return false;
    m_FileNameReady = name;
    bool ok = m_Ready->Load(name);
    // Set even when the load fails, so the next Play still replaces the old voice; the caller
    // learns of the failure from the return value.
    m_Prepared = true;
    return ok;
}

bool ZVoiceChannel::_under_IsMuted() const {
    const auto& prefixes = g_System.Paths.m_VoicePrefixes;
    const std::string& flags = g_System.Config.m_IgnoreSound;
    // Flag k belongs to prefix k, and the shorter list sets the end. With flags "DE" and two
    // prefixes, names with the second prefix are muted.
    std::size_t n = std::min(prefixes.size(), flags.size());
    for (std::size_t k = 0; k < n; ++k)
        if (flags[k] == 'E' && SoundNameHasPrefix(m_FileName, prefixes[k])) return true;
    return false;
}

void ZVoiceChannel::_under_Started(bool loop) {
    m_Timer.Restart();
    m_Looping = loop;
    m_Fading = false;
}

bool ZVoiceChannel::Play(bool loop) {
    if (!m_Enabled) return true;
    if (m_Prepared) {
        m_Current->Release();
        std::swap(m_Current, m_Ready);
        m_FileName = m_FileNameReady;
        m_FileNameReady.clear();
        m_Prepared = false;
    }
    // Checked after the swap, since it tests m_FileName. The timer restarts all the same, so a
    // timed wait runs as it would for a heard voice.
    if (_under_IsMuted()) {
        _under_Started(loop);
        return true;
    }
    // The swap may have put another sound in m_Current, so the fader is aimed at it again.
    m_Fader.SetTarget(m_Current.get());
    m_Fader.SetVolume(VoiceVolume());
    m_Fader.Reset();
    m_Current->SetLoop(loop);
    bool started = m_Current->Play();
    _under_Started(loop);
    return started;
}

void ZVoiceChannel::Stop() {
    m_Current->Stop();
    m_Fader.SetTarget(m_Current.get());
    m_Fader.SetVolume(VoiceVolume());
    m_Fader.Reset();
    m_Fading = false;
    m_Looping = false;
}

bool ZVoiceChannel::IsPlaying() { return m_Current->IsPlay(); }

void ZVoiceChannel::FadeOut(int ms) {
    if (ms < 0) ms = m_FadeSpeed;
    m_Fader.SetTarget(m_Current.get());
    m_Fader.FadeOut(ms);
    m_Fading = true;
}

void ZVoiceChannel::Update() {
    // Runs before the waits, so a wait for the end can finish in the same frame as the fade.
    if (m_Fading && !m_Fader.IsFading()) {
        Stop();
        m_Fading = false;
    }
    UpdateWaits(m_Timer.GetMs(), [this] { return m_Current->IsPlay(); });
}

void ZVoiceChannel::WaitEnd(int ms) { BeginWait(m_Current->IsPlay(), ms); }

void ZVoiceChannel::SaveState(ZSerialize& s) {
    ZChannelBlock block{m_FileName, m_FileNameReady, m_FadeSpeed, m_Looping && !m_Fading, m_Enabled};
    SerializeChannelBlock(s, true, "VOI", block);
}

// The saved m_Enabled is restored before Prepare, so a channel saved as disabled loads no voice.
void ZVoiceChannel::LoadState(ZSerialize& s) { LoadChannelState(*this, s, "VOI"); }
