/*
 * Keeps one piece of music current and at most one ready, each on a CD, stream or MIDI back end.
 * Prepare picks the back end from the name and fills the ready side; Play stops the current piece,
 * puts the ready one in its place and starts it. Stop, FadeOut and the queries then branch on the
 * current mode alone. Update has to run regularly, since it ends a finished fade and serves the
 * waits. While the channel is disabled, Prepare and Play do nothing.
 */
#include "sound/BgmChannel.h"

#include "core/IniFile.h"
#include "core/ResourceFile.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/Definition.h"
#include "sound/SoundFiles.h"

ZBgmChannel* g_BgmChannel = nullptr;

namespace {
// Lines of m_MixerFader for MIDI and CD; streams fade through m_StreamFader instead.
constexpr int kMidiLine = 2;
constexpr int kCdLine = 3;
int MusicVolume() { return g_System.Config.m_MusicMaxVolume; }
}  // namespace

ZBgmChannel::ZBgmChannel()
    : m_Stream(std::make_unique<CStreamSound>()), m_StreamReady(std::make_unique<CStreamSound>()) {
    InstallSoundFileLoader();
}

ZBgmChannel::~ZBgmChannel() {
    Stop();
    if (m_Cd.IsOpen()) m_Cd.Close();
}

int ZBgmChannel::ParseTrackNumber(const std::string& name) {
    // The length includes the leading character, so one to three digits pass and the result stays
    // within 0 to 999. Reading stops at the first non-digit: ":07a" gives 7 and ":x" gives 0.
    if (name.size() < 2 || name.size() > 4) {
        CErrorLog::WriteText(JP("トラック番号の指定に誤りがある"));
        return 0;
    }
    int n = 0;
    for (std::size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
    return n;
}

std::string ZBgmChannel::FindTrackFile(int track) {
    // The order decides: a loop file wins over the bare sound of the same track. Track 7 is looked
    // up as Track/007, and 0, the answer to a name of the wrong length, as Track/000.
    static const char* const kKinds[] = {"ogg.sli", "wav.sli", "ogg", "wav", "mid"};
    // Each digit mod 10, as the track is written in three digits whatever it holds.
    auto digit = [](int v) { return static_cast<char>('0' + ((v % 10) + 10) % 10); };
    std::string stem = "Track/";
    stem += digit(track / 100);
    stem += digit(track / 10);
    stem += digit(track);
    for (const char* kind : kKinds) {
        std::string candidate = stem + "." + kind;
        ZResourceFile f;
        if (f.ExistsWithSearchList(candidate) == 0) return candidate;
    }
    return "";
}

void ZBgmChannel::ReadLoopInfo(const std::string& loopFile, int64_t& start, int64_t& end, int32_t* writtenStart,
                               int32_t* writtenLength) {
    int32_t loopStart = 0, loopLength = 0;
    if (!ZIniFile::GetInt(loopFile, "LoopStart", loopStart)) loopStart = 0;
    if (!ZIniFile::GetInt(loopFile, "LoopLength", loopLength)) loopLength = 0;
    if (writtenStart) *writtenStart = loopStart;
    if (writtenLength) *writtenLength = loopLength;
    // A negative value cannot name a sample frame.
    start = loopStart < 0 ? 0 : loopStart;
    // An end of 0 means no usable length was given. Start 1000 and length 500 give 1000 to 1500;
    // start -10 with the same length gives 0 to 500. The sum is 64-bit, so two large 32-bit values
    // cannot overflow it.
    end = loopLength <= 0 ? 0 : start + loopLength;
}

void ZBgmChannel::OpenStream(const std::string& name) {
    m_StreamReady->Open(name);
    m_ReadyMode = kStream;
}

void ZBgmChannel::Prepare(const std::string& nameIn) {
    if (!m_Enabled || nameIn.empty()) return;
    // The name is kept as given, with its ':', so SaveState stores the track and not the file
    // found for it.
    m_FileNameReady = nameIn;
    std::string name = nameIn;
    if (name[0] == ':') {
        // Without the CD (not chosen, or no drive that opens) the track comes
        // from the game's Track/ files.
        bool useCd = g_System.Config.CDUseActive;
        // The drive is opened at first need and stays open until Play starts music of another kind
        // or the channel is destroyed.
        if (useCd && !m_Cd.IsOpen()) useCd = m_Cd.Open(g_System.Config.m_CDDrive);
        if (useCd) {
            m_Track = ParseTrackNumber(name);
            m_ReadyMode = kCd;
            return;
        }
        name = FindTrackFile(ParseTrackNumber(name));
        if (name.empty()) {
            m_ReadyMode = kNone;
            return;
        }
    }
    _under_PrepareFile(name);
}

void ZBgmChannel::_under_PrepareFile(const std::string& name) {
    std::string ext = PathExtension(name);
    if (ext == "mid") {
        // The current and the ready piece share one MIDI player, so preparing a MIDI file cuts off
        // a playing one at once. Streams have a slot each.
        if (m_Midi.IsPlay()) m_Midi.Stop();
        m_Midi.Open(name);
        m_ReadyMode = kMidi;
    } else if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        OpenStream(name);
    } else if (ext == "sli") {
        // "Track/012.ogg.sli" becomes "Track/012.ogg", the sound to open.
        std::string sound = name.substr(0, name.size() - 4);
        std::string inner = PathExtension(sound);
        if (inner != "wav" && inner != "ogg") return;
        int64_t start = 0, end = 0;
        // The raw values are kept apart because ReadLoopInfo hides negative ones: a LoopStart of
        // -10 arrives as start 0 and would pass unnoticed.
        int32_t writtenStart = 0, writtenLength = 0;
        ReadLoopInfo(name, start, end, &writtenStart, &writtenLength);
        OpenStream(sound);
        CStreamSound& stream = *m_StreamReady;
        // The sound must be open by now, as the range is cut to its length. An end of 1500 in a
        // sound of 1200 frames comes back changed, which triggers the warning.
        stream.SetLoopRange(start, end);
        // The stream cuts a range that runs past the end of the sound. The
        // game's author learns of that, and of values that name no frame,
        // once here rather than not at all.
        if (writtenStart < 0 || writtenLength < 0 || stream.LoopEnd() != end) {
            std::string now = stream.LoopEnd() > 0
                                  ? "frames " + std::to_string(stream.LoopStart()) + " to " + std::to_string(stream.LoopEnd())
                                  : std::string("the whole sound");
            CErrorLog::Write("Warning. ZBgmChannel: %s: LoopStart=%d LoopLength=%d do not fit the sound (%lld frames); it loops %s",
                             name.c_str(), static_cast<int>(writtenStart), static_cast<int>(writtenLength),
                             static_cast<long long>(stream.Frames()), now.c_str());
        }
    }
}

// With nothing ready, the current piece starts again, since Stop keeps m_Mode and m_FileName.
void ZBgmChannel::Play(bool loop) {
    if (!m_Enabled) return;
    if (m_ReadyMode != kNone) {
        // Stop must precede the swap: it works on m_Mode and m_Stream, which still belong to the
        // old piece here. After the swap the old stream sits in the ready slot and is closed
        // there.
        Stop();
        std::swap(m_Stream, m_StreamReady);
        m_StreamReady->Close();
        m_Mode = m_ReadyMode;
        m_ReadyMode = kNone;
        m_FileName = m_FileNameReady;
        m_FileNameReady.clear();
    }
    switch (m_Mode) {
    case kCd:
        if (m_Cd.IsOpen()) {
            m_Cd.SetLoopMode(loop);
            m_Cd.Play(m_Track);
        }
        break;
    case kStream:
        // The swap changes the object behind m_Stream, so the fader needs its target again.
        m_StreamFader.SetTarget(m_Stream.get());
        m_StreamFader.SetVolume(MusicVolume());
        m_StreamFader.Reset();
        m_Stream->SetLoop(loop);
        m_Stream->Play();
        break;
    case kMidi:
        m_Midi.SetLoop(loop);
        m_Midi.Play();
        break;
    default:
        break;
    }
    if (m_Cd.IsOpen() && m_Mode != kCd) m_Cd.Close();
    // Update hands this timer to the waits, so their time counts from the latest Play.
    m_Timer.Restart();
    m_Looping = loop;
    m_Fading = false;
}

void ZBgmChannel::Stop() {
    switch (m_Mode) {
    case kCd:
        m_Cd.Stop();
        m_MixerFader.Reset(kCdLine);
        break;
    case kStream:
        m_Stream->Stop();
        m_StreamFader.SetTarget(m_Stream.get());
        m_StreamFader.SetVolume(MusicVolume());
        m_StreamFader.Reset();
        break;
    case kMidi:
        m_Midi.Stop();
        m_MixerFader.Reset(kMidiLine);
        break;
    default:
        break;
    }
    m_Fading = false;
    m_Looping = false;
}

void ZBgmChannel::FadeOut(int ms) {
    if (ms < 0) ms = m_FadeSpeed;
    switch (m_Mode) {
    case kCd: m_MixerFader.FadeOut(kCdLine, ms); break;
    case kStream: m_StreamFader.FadeOut(ms); break;
    case kMidi: m_MixerFader.FadeOut(kMidiLine, ms); break;
    default: break;
    }
    // Set even when no music is current; IsFading then answers false and the next Update clears
    // the flag.
    m_Fading = true;
}

bool ZBgmChannel::IsPlaying() {
    switch (m_Mode) {
    case kCd: return m_Cd.IsPlay();
    case kStream: return m_Stream->IsPlay();
    case kMidi: return m_Midi.IsPlay();
    default: return false;
    }
}

bool ZBgmChannel::IsFading() {
    switch (m_Mode) {
    case kCd: return m_MixerFader.IsFading(kCdLine);
    case kStream: return m_StreamFader.IsFading();
    case kMidi: return m_MixerFader.IsFading(kMidiLine);
    default: return false;
    }
}

void ZBgmChannel::Update() {
    // m_Fading records that a fade was asked for, IsFading whether one still runs. When only the
    // first holds, the fade is over, and the music stops before the waits ask IsPlaying.
    if (m_Fading && !IsFading()) {
        Stop();
        m_Fading = false;
    }
    UpdateWaits(m_Timer.GetMs(), [this] { return IsPlaying(); });
}

void ZBgmChannel::WaitEnd(int ms) { BeginWait(IsPlaying(), ms); }

void ZBgmChannel::SaveState(ZSerialize& s) {
    // A looping piece that is fading out is saved as not looping, because Update would stop it
    // when the fade ends.
    ZChannelBlock block{m_FileName, m_FileNameReady, m_FadeSpeed, m_Looping && !m_Fading, m_Enabled};
    SerializeChannelBlock(s, true, "BGM", block);
}

void ZBgmChannel::LoadState(ZSerialize& s) { LoadChannelState(*this, s, "BGM"); }
