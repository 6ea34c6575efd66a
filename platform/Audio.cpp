#include "platform/Audio.h"

#include <SDL.h>
#include <cdio/cdio.h>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ErrorLog.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "platform/SoundReader.h"

namespace vld {
namespace audio_detail {
namespace {

// Fades advance once per block and gains are interpolated inside it. It also sizes the stack
// buffer in Mix, so a voice is never asked for more frames than this at once.
constexpr int kBlock = 64;                               // frames between gain steps
constexpr int kStopTail = kAudioRate * 25 / 1000;        // the 25 ms ramp of a stop
// Counts floats, not frames: 57,600,000 of them, about 230 MB. A mono sound at 48000 Hz therefore
// gets twenty minutes.
constexpr int64_t kMaxDecodedSamples = 48000LL * 60 * 10 * 2;  // ten minutes of stereo
constexpr int kDeviceFrames = 1024;

int64_t MsToFrames(int ms) { return ms <= 0 ? 1 : static_cast<int64_t>(ms) * kAudioRate / 1000; }

// A level that goes linearly from `from` down to 0 over `total` frames.
struct Ramp {
    // A finished ramp stays active, so its level holds at 0 until Clear brings it back to 1.
    bool active = false;
    float from = 1.0f;
    int64_t total = 1;
    int64_t done = 0;

    // A ramp from 1.0 over 1000 frames gives 0.75 after 250 frames.
    float Level() const {
        if (!active) return 1.0f;
        if (done >= total) return 0.0f;
        return from * (1.0f - static_cast<float>(done) / static_cast<float>(total));
    }
    void Start(int64_t frames) {
        // The level has to be read before the fields change. A ramp restarted halfway down from
        // 1.0 then goes on from 0.5 instead of jumping back to full.
        float now = Level();
        active = true;
        from = now;
        total = std::max<int64_t>(1, frames);
        done = 0;
    }
    void Step(int n) {
        if (active && done < total) done = std::min<int64_t>(total, done + n);
    }
    // False both for a cleared ramp and for one that has reached 0.
    bool Running() const { return active && done < total; }
    void Clear() { active = false; }
};

}  // namespace

// One sound in the mixer. Every member is touched only under the engine's lock.
struct Voice {
    // CSoundBase deletes voices through this base type, so the destructor has to be virtual.
    virtual ~Voice() = default;
    int line = 1;
    // Set by Play; cleared by Stop, and by Mix when Render delivers fewer frames than it was asked
    // for.
    bool playing = false;
    bool loop = false;
    float gain = 1.0f;
    Ramp fade;
    // Frames left of the ramp after a stop. While it is above 0 the voice is still rendered
    // although playing is false.
    int tailLeft = 0;

    virtual bool Loaded() const = 0;
    // Back to the first frame, ready to play with the current loop flag.
    virtual void Rewind() = 0;
    // Up to frames stereo frames; fewer when the sound has ended.
    virtual int Render(float* out, int frames) = 0;
    // Decodes ahead (streams).
    virtual void Refill() {}
    // Whether the rewound sound can play (a MIDI file the player refused cannot).
    virtual bool Startable() const { return true; }
};

namespace {

// Linear interpolation from the source rate to the output rate. Source frames
// come one at a time, already looped, so loop points are exact.
struct ResampledVoice : Voice {
    // Source frames per output frame: a 22050 Hz source on a 44100 Hz output gives 0.5, so each
    // source frame spans two output frames.
    double step = 1.0;
    // Position between prev and cur, below 1 whenever an output frame is computed.
    double frac = 0.0;
    float prev[2] = {0, 0};
    float cur[2] = {0, 0};
    // The two flags let the end arrive in steps: cur runs out first and becomes silence, prev
    // glides down to it, and only when prev has run out too does Render stop.
    bool prevValid = false;
    bool curValid = false;
    // The first two source frames are fetched in the first Render, not at the reset, because a
    // stream fills its buffer only after the reset.
    bool primed = false;

    // Writes the next stereo source frame to f, or returns false when the source has ended for
    // good.
    virtual bool NextFrame(float* f) = 0;
    void ResetResampler(int rate) {
        step = static_cast<double>(rate) / kAudioRate;
        frac = 0.0;
        primed = false;
    }
    int Render(float* out, int frames) override {
        if (!primed) {
            primed = true;
            prevValid = NextFrame(prev);
            curValid = prevValid && NextFrame(cur);
            if (!curValid) cur[0] = cur[1] = 0;
        }
        for (int i = 0; i < frames; ++i) {
            // The short count tells Mix that the sound is over.
            if (!prevValid) return i;
            out[2 * i] = prev[0] + (cur[0] - prev[0]) * static_cast<float>(frac);
            out[2 * i + 1] = prev[1] + (cur[1] - prev[1]) * static_cast<float>(frac);
            frac += step;
            // With a step above 1 this passes several source frames per output frame. A step of 2
            // raises frac from 0 to 2, so the loop runs twice and every other source frame is
            // never heard on its own.
            while (frac >= 1.0) {
                frac -= 1.0;
                prev[0] = cur[0];
                prev[1] = cur[1];
                prevValid = curValid;
                if (curValid) {
                    curValid = NextFrame(cur);
                    if (!curValid) cur[0] = cur[1] = 0;
                }
                // Nothing is left to shift in; the next pass of the outer loop returns the short
                // count.
                if (!prevValid) break;
            }
        }
        return frames;
    }
};

// Interleaved samples at the source's own rate, frames times channels floats. Voices hold it as
// const, because several sounds loaded under one name share it.
struct Pcm {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<float> samples;
};

struct PcmVoice : ResampledVoice {
    std::shared_ptr<const Pcm> pcm;
    int64_t pos = 0;

    bool Loaded() const override { return pcm != nullptr; }
    void Rewind() override {
        pos = 0;
        ResetResampler(pcm->rate);
    }
    bool NextFrame(float* f) override {
        if (pos >= pcm->frames) {
            // An empty sound must end even when looped: wrapping to frame 0 would read past an
            // empty buffer.
            if (!loop || pcm->frames == 0) return false;
            pos = 0;
        }
        const float* s = pcm->samples.data() + pos * pcm->channels;
        f[0] = s[0];
        // Mono goes to both sides; of more than two channels only the first two are heard.
        f[1] = pcm->channels > 1 ? s[1] : s[0];
        ++pos;
        return true;
    }
};

struct StreamVoice : ResampledVoice {
    std::unique_ptr<SoundReader> reader;
    std::vector<float> buffer;  // decoded stereo frames not yet played
    std::size_t readFrame = 0;
    int64_t decodePos = 0;      // source frame the reader stands at
    bool sourceEnded = false;
    bool decodedSinceSeek = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    std::vector<float> scratch;
    // A repeat of up to a second, decoded once and played from here (stereo
    // frames): going back in the decoder for every repeat costs a seek each
    // time, one for every frame of a loop of one frame. The reader stands at
    // the end of the repeat meanwhile.
    std::vector<float> held;
    std::size_t heldFrame = 0;
    std::size_t heldPeriod = 0;  // frames of one repeat; held holds a whole number of them

    bool Loaded() const override { return reader != nullptr; }
    // In frames, while buffer counts floats, two for each frame.
    std::size_t Buffered() const { return buffer.size() / 2 - readFrame; }

    void SetRange(int64_t start, int64_t end) {
        loopStart = start;
        loopEnd = end;
        held.clear();  // the stream goes on from where the reader stands
    }
    void Rewind() override {
        buffer.clear();
        readFrame = 0;
        held.clear();
        sourceEnded = !reader->Seek(0);
        decodePos = 0;
        decodedSinceSeek = false;
        ResetResampler(reader->Rate());
        Refill();
    }
    // Frames of `channels` samples each, as stereo at the end of `to`.
    static void AppendStereo(std::vector<float>& to, const float* frames, std::size_t count, int channels) {
        const int right = channels > 1 ? 1 : 0;
        for (std::size_t i = 0; i < count; ++i) {
            to.push_back(frames[i * channels]);
            to.push_back(frames[i * channels + right]);
        }
    }
    void Append(const float* frames, std::size_t count, int channels) {
        if (readFrame > 65536) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(readFrame * 2));
            readFrame = 0;
        }
        AppendStereo(buffer, frames, count, channels);
    }
    // Up to `frames` frames from the reader, to the buffer or else to
    // `into`; the count read.
    int Decode(int frames, std::vector<float>* into) {
        const int ch = reader->Channels();
        scratch.resize(static_cast<std::size_t>(frames) * ch);
        int got = reader->Read(scratch.data(), frames);
        if (got <= 0) return 0;
        decodedSinceSeek = true;
        decodePos += got;
        if (into) AppendStereo(*into, scratch.data(), static_cast<std::size_t>(got), ch);
        else Append(scratch.data(), static_cast<std::size_t>(got), ch);
        return got;
    }
    // A looping stream at `end` (the end of its range, or of the file) goes
    // back to the start of the range when one is set and begins before end,
    // else to the beginning. A short repeat is decoded into `held` at once.
    void JumpBack(int64_t end) {
        int64_t target = (loopEnd > 0 && loopStart < end) ? loopStart : 0;
        if (!decodedSinceSeek || !reader->Seek(target)) {
            sourceEnded = true;  // nothing to loop over (or the seek failed)
            return;
        }
        decodePos = target;
        decodedSinceSeek = false;
        if (end - target > reader->Rate()) return;
        held.clear();
        heldFrame = 0;
        while (decodePos < end && Decode(static_cast<int>(std::min<int64_t>(4096, end - decodePos)), &held) > 0) {
        }
        // Repeated to some thousands of frames, so that a refill copies long runs.
        heldPeriod = held.size() / 2;
        if (heldPeriod == 0) return;
        const std::size_t copies = (4096 + heldPeriod - 1) / heldPeriod;
        const std::size_t one = held.size();
        held.resize(one * copies);
        for (std::size_t i = one; i < held.size(); ++i) held[i] = held[i - one];
    }
    void Refill() override {
        if (!reader) return;
        const std::size_t want = static_cast<std::size_t>(std::max(4096, reader->Rate() / 2));
        while (!sourceEnded && Buffered() < want) {
            if (!held.empty()) {
                const std::size_t frames = held.size() / 2;
                if (heldFrame == frames) heldFrame = 0;
                std::size_t take = std::min(want - Buffered(), frames - heldFrame);
                if (!loop) {
                    // A stream that stopped looping ends this repeat, then
                    // plays on from the reader.
                    const std::size_t into = heldFrame % heldPeriod;
                    if (into == 0) {
                        held.clear();
                        continue;
                    }
                    take = std::min(take, heldPeriod - into);
                }
                Append(held.data() + 2 * heldFrame, take, 2);
                heldFrame += take;
                continue;
            }
            int n = 4096;
            if (loop && loopEnd > 0) {
                if (decodePos >= loopEnd) {
                    JumpBack(loopEnd);
                    continue;
                }
                n = static_cast<int>(std::min<int64_t>(n, loopEnd - decodePos));
            }
            if (Decode(n, nullptr) == 0) {
                if (loop) JumpBack(decodePos);
                else sourceEnded = true;
            }
        }
    }
    bool NextFrame(float* f) override {
        if (readFrame >= buffer.size() / 2) {
            if (sourceEnded) return false;
            f[0] = f[1] = 0;  // the refill fell behind: a moment of silence
            return true;
        }
        f[0] = buffer[readFrame * 2];
        f[1] = buffer[readFrame * 2 + 1];
        ++readFrame;
        return true;
    }
};

// Frames handed over by the owner, already stereo at the output rate, in a
// ring that grows to what its owner keeps queued and is then reused: the
// device's thread that plays them neither allocates nor frees.
struct QueueVoice : Voice {
    std::vector<float> ring;  // two floats a frame
    std::size_t head = 0;     // the first queued frame
    std::size_t count = 0;    // frames queued
    // Tells an empty queue at the end of the sound from one whose owner is late: only the first
    // ends the voice.
    bool finished = false;

    std::size_t Capacity() const { return ring.size() / 2; }
    void Push(const float* stereo, std::size_t frames) {
        // Growing at least doubles the ring and lays the frames out from index 0. With a capacity
        // of 4, head 3 and count 2, the frames in slots 3 and 0 move to slots 0 and 1.
        if (count + frames > Capacity()) {
            std::vector<float> grown(2 * std::max(count + frames, 2 * Capacity()));
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t from = 2 * ((head + i) % Capacity());
                grown[2 * i] = ring[from];
                grown[2 * i + 1] = ring[from + 1];
            }
            ring.swap(grown);
            head = 0;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            // Capacity is not 0 here: pushing even one frame into an empty ring has made it grow
            // first.
            const std::size_t to = 2 * ((head + count + i) % Capacity());
            ring[to] = stereo[2 * i];
            ring[to + 1] = stereo[2 * i + 1];
        }
        count += frames;
    }
    void Clear() { head = count = 0; }

    bool Loaded() const override { return true; }
    // Keeps what is queued, so frames handed over before Play are heard when it starts.
    void Rewind() override {}
    int Render(float* out, int frames) override {
        int i = 0;
        for (; i < frames && count > 0; ++i, --count) {
            out[2 * i] = ring[2 * head];
            out[2 * i + 1] = ring[2 * head + 1];
            head = (head + 1) % Capacity();
        }
        // If the queue empties exactly at the end of a block, i equals frames and the voice ends
        // one block later with a count of 0.
        if (finished) return i;
        std::fill(out + 2 * i, out + 2 * frames, 0.0f);  // starved: a moment of silence
        return frames;
    }
};

// FluidSynth's levels grow less severe as they rise, so this passes on panics and errors only.
void FluidLog(int level, const char* message, void*) {
    if (level <= FLUID_ERR) CErrorLog::Write("Err. CMidiPlayer: %s", message ? message : "");
}

// The synthesizer lives as long as the voice, while the player is made anew at each Rewind from
// the bytes kept here.
struct MidiVoice : Voice {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> bytes;
    std::vector<float> left, right;

    MidiVoice() {
        // The log functions belong to the whole process, so they are set once and not for each
        // voice.
        static std::once_flag once;
        std::call_once(once, [] {
            fluid_set_log_function(FLUID_PANIC, FluidLog, nullptr);
            fluid_set_log_function(FLUID_ERR, FluidLog, nullptr);
            fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
            fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
            fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        });
        line = 2;
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", kAudioRate);
        // The player then advances with the frames rendered, not with a system timer. This keeps
        // the music in step when the clocked mixer renders many frames at one go.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        synth = new_fluid_synth(settings);
        std::string font = FindSoundFont();
        // A missing or unreadable SoundFont does not make the voice unusable; Open only asks
        // whether there is a synthesizer.
        if (synth && !font.empty() && fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED)
            CErrorLog::Write("Err. CMidiPlayer::Open: SoundFont %s", font.c_str());
    }
    // Goes from user to used: the player refers to the synthesizer, and the synthesizer to the
    // settings.
    ~MidiVoice() override {
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
    bool Loaded() const override { return synth != nullptr && !bytes.empty(); }
    bool Startable() const override { return player != nullptr; }
    void Rewind() override {
        if (player) {
            fluid_player_stop(player);
            delete_fluid_player(player);
            player = nullptr;
        }
        // Silences notes and resets controllers left over from the previous run, which the new
        // player would otherwise inherit.
        fluid_synth_system_reset(synth);
        player = new_fluid_player(synth);
        if (!player) return;
        // On failure player stays null, which makes Startable false and Play return false.
        if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK) {
            delete_fluid_player(player);
            player = nullptr;
            return;
        }
        fluid_player_set_loop(player, loop ? -1 : 1);
        fluid_player_play(player);
    }
    int Render(float* out, int frames) override {
        if (!player) return 0;
        // The piece ends with its last event, as on a MIDI device: the
        // player itself would go on for seconds until every voice has died
        // away, which would also leave a gap before each repeat.
        if (playing) {
            // A total of 0 ticks says nothing about the length, so it is not taken as the end; the
            // player's status decides then.
            int total = fluid_player_get_total_ticks(player);
            bool atEnd = fluid_player_get_status(player) != FLUID_PLAYER_PLAYING ||
                         (total > 0 && fluid_player_get_current_tick(player) >= total);
            if (atEnd) {
                if (!loop) return 0;
                Rewind();
                // Rewind may have failed to make a new player, so the pointer has to be tested
                // again.
                if (!player) return 0;
            }
        }
        // After a stop the last notes ring out through the ramp.
        left.resize(frames);
        right.resize(frames);
        // Fills two separate arrays with a stride of 1; the mixer wants them interleaved.
        fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        return frames;
    }
};

// One audio track of a disc (or a BIN/CUE image) as a sound reader: 16-bit
// stereo sectors of 588 frames at 44100 Hz, read ahead like any stream.
class CdTrackReader : public SoundReader {
public:
    static constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;
    // The last sector counts too: sectors 100 to 109 are ten sectors, or 5880 frames. The disc
    // handle is borrowed and must outlive the reader.
    CdTrackReader(CdIo_t* cd, lsn_t first, lsn_t last) : m_Cd(cd), m_First(first) {
        m_Channels = 2;
        m_Rate = 44100;
        m_Frames = static_cast<int64_t>(last - first + 1) * kFramesPerSector;
    }
    // Goes sector by sector. At position 1000 it is in the track's second sector at offset 412, so
    // it takes at most 176 frames before the next one. Returns fewer frames at the end of the
    // track or when a sector cannot be read.
    int Read(float* out, int frames) override {
        int done = 0;
        while (done < frames && m_Pos < m_Frames) {
            lsn_t sector = m_First + static_cast<lsn_t>(m_Pos / kFramesPerSector);
            int offset = static_cast<int>(m_Pos % kFramesPerSector);
            // A read may start and end in the middle of a sector; keeping the last one avoids
            // reading it from the disc twice.
            if (sector != m_BufferSector) {
                if (cdio_read_audio_sectors(m_Cd, m_Buffer, sector, 1) != DRIVER_OP_SUCCESS) break;
                m_BufferSector = sector;
            }
            int take = std::min(frames - done, kFramesPerSector - offset);
            for (int i = 0; i < take; ++i)
                for (int c = 0; c < 2; ++c) {
                    // Samples are little-endian and signed: the bytes 0x00 0x80 give -32768, which
                    // becomes -1.0.
                    const uint8_t* b = m_Buffer + (offset + i) * 4 + c * 2;
                    int16_t v = static_cast<int16_t>(b[0] | (b[1] << 8));
                    out[(done + i) * 2 + c] = static_cast<float>(v) / 32768.0f;
                }
            done += take;
            m_Pos += take;
        }
        return done;
    }
    bool Seek(int64_t frame) override {
        // The position just after the last frame is allowed; Read returns 0 there.
        if (frame < 0 || frame > m_Frames) return false;
        m_Pos = frame;
        return true;
    }

private:
    CdIo_t* m_Cd;
    lsn_t m_First;
    int64_t m_Pos = 0;
    lsn_t m_BufferSector = -1;
    uint8_t m_Buffer[CDIO_CD_FRAMESIZE_RAW] = {};
};

struct Line {
    // Linear, 65535 being full. The fade is kept apart, so a fade out does not alter the volume
    // that was set.
    int volume = 65535;
    int balance = 0;
    bool mute = false;
    int storedVolume = 65535;
    bool storedMute = false;
    Ramp fade;
    // A volume of 32768 halfway through a fade gives about 0.25.
    float Gain() const { return mute ? 0.0f : static_cast<float>(volume) / 65535.0f * fade.Level(); }
    // A balance towards one side lowers the other.
    float Left() const { return balance > 0 ? 1.0f - static_cast<float>(balance) / 32767.0f : 1.0f; }
    // The divisors differ because the range is uneven: both 32767 and -32768 silence the opposite
    // side completely.
    float Right() const { return balance < 0 ? 1.0f + static_cast<float>(balance) / 32768.0f : 1.0f; }
};

// While the device is sought, libasound's own messages are kept off stderr:
// it reports every step of a failed search (no card, no default device) on
// its own, before SDL goes on to the next driver or gives up, and the player
// says in one line what it means. The library is the one SDL loads by the same
// name; where it is missing there is nothing to quieten.
class QuietAlsa {
public:
    QuietAlsa() {
        m_Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (m_Library) m_SetHandler = reinterpret_cast<SetHandler>(dlsym(m_Library, "snd_lib_error_set_handler"));
        if (m_SetHandler) m_SetHandler(&Ignore);
    }
    ~QuietAlsa() {
        // The library's own handler again, for whatever a device that opened reports.
        if (m_SetHandler) m_SetHandler(nullptr);
        if (m_Library) dlclose(m_Library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Ignore(const char*, int, const char*, int, const char*, ...) {}
    void* m_Library = nullptr;
    SetHandler m_SetHandler = nullptr;
};

// The one line a player without a sound device reads; the game goes on silent.
void ReportNoSoundDevice(const char* reason) {
    CErrorLog::WriteForUser(std::string("velandra: no sound device, the game runs silent (") + reason + ")");
}

class Engine {
public:
    static Engine& Get() {
        // Never destroyed: the device callback and the refill thread may
        // still run while the program exits.
        static Engine* engine = new Engine;
        return *engine;
    }

    std::mutex mu;
    // Borrowed pointers: the sound objects own the voices and must call Remove before deleting
    // one.
    std::vector<Voice*> voices;
    Line lines[CAudioMixer::kLines];
    SoundFileLoader loader;
    bool capture = false;
    std::vector<float> captured;

    void Add(Voice* v) {
        EnsureStarted();
        std::lock_guard<std::mutex> lock(mu);
        voices.push_back(v);
    }
    // Waits for a running Mix or refill through the lock, so once it returns no other thread uses
    // the voice and it can be deleted.
    void Remove(Voice* v) {
        std::lock_guard<std::mutex> lock(mu);
        voices.erase(std::remove(voices.begin(), voices.end(), v), voices.end());
    }
    bool HasDevice() {
        EnsureStarted();
        std::lock_guard<std::mutex> lock(mu);
        return m_Device != 0;
    }
    // Opens the device the first time audio is used. Never called with the
    // lock held: the device's own lock is taken inside, and the callback
    // takes ours while SDL holds that one.
    void EnsureStarted() {
        std::call_once(m_StartOnce, [this] { Start(); });
    }

    // Brings the clocked mixer up to the clock. Called with the lock held.
    void SyncLocked() {
        // With a device open SDL's callback pulls the frames; rendering here as well would make
        // the sound run ahead.
        if (m_Device != 0) return;
        Clock& clock = HasBackend() ? GetBackend().GetClock() : m_Steady;
        int64_t now = clock.NowNs();
        if (&clock != m_Clock || now < m_BaseNs) {
            m_Clock = &clock;  // a new clock (a new backend): start counting from here
            m_BaseNs = now;
            m_Rendered = 0;
            return;
        }
        int64_t d = now - m_BaseNs;
        // Whole seconds and the rest are converted apart, because d times 48000 would overflow 64
        // bits after about 53 hours. At 44100 Hz, 1.5 seconds give 44100 + 22050 frames.
        int64_t due = d / 1000000000 * kAudioRate + d % 1000000000 * kAudioRate / 1000000000;
        int64_t frames = due - m_Rendered;
        // Counting from the base each time, rather than adding up small steps, keeps rounding from
        // building up over many calls.
        m_Rendered = due;
        if (frames <= 0) return;
        // Nothing would be heard or captured, so mixing is skipped. The line fades still have to
        // advance, or IsFading would stay true for as long as no sound plays.
        if (!capture && !AnyActive()) {
            for (Line& l : lines) l.fade.Step(static_cast<int>(std::min<int64_t>(frames, INT32_MAX)));
            return;
        }
        std::vector<float> chunk(2 * kDeviceFrames);
        while (frames > 0) {
            int n = static_cast<int>(std::min<int64_t>(frames, kDeviceFrames));
            // There is no refill thread without a device, so streams are topped up before each
            // chunk.
            for (Voice* v : voices)
                if (v->playing) v->Refill();
            Mix(chunk.data(), n);
            if (capture) captured.insert(captured.end(), chunk.begin(), chunk.begin() + 2 * n);
            frames -= n;
        }
    }

    // Mixes frames stereo frames into out. Called with the lock held.
    void Mix(float* out, int frames) {
        std::memset(out, 0, sizeof(float) * 2 * frames);
        float tmp[2 * kBlock];
        for (int start = 0; start < frames; start += kBlock) {
            int n = std::min(kBlock, frames - start);
            // Line gains at the start and end of the block are taken once, before the voices.
            // Stepping a line's fade inside the voice loop would speed it up with each voice on
            // it.
            float lineFrom[CAudioMixer::kLines], lineTo[CAudioMixer::kLines];
            for (int i = 0; i < CAudioMixer::kLines; ++i) {
                lineFrom[i] = lines[i].Gain();
                lines[i].fade.Step(n);
                lineTo[i] = lines[i].Gain();
            }
            for (Voice* v : voices) {
                if (!v->playing && v->tailLeft == 0) continue;
                float g0 = v->gain * v->fade.Level() * (v->tailLeft > 0 ? float(v->tailLeft) / kStopTail : 1.0f) *
                           lineFrom[v->line] * lineFrom[0];
                int got = v->Render(tmp, n);
                v->fade.Step(n);
                if (v->tailLeft > 0) v->tailLeft = std::max(0, v->tailLeft - n);
                // Gain at the end of the block. When the ramp has just run out and the voice is
                // not playing the factor is 0, so the sound reaches silence instead of being cut
                // off.
                float g1 = v->gain * v->fade.Level() * (v->tailLeft > 0 ? float(v->tailLeft) / kStopTail : v->playing ? 1.0f : 0.0f) *
                           lineTo[v->line] * lineTo[0];
                float* o = out + 2 * start;
                const float left = lines[v->line].Left() * lines[0].Left();
                const float right = lines[v->line].Right() * lines[0].Right();
                for (int i = 0; i < got; ++i) {
                    // Divides by n, not got, so a sound that ends within the block keeps the same
                    // slope up to its last frame.
                    float g = g0 + (g1 - g0) * (static_cast<float>(i) / n);
                    o[2 * i] += tmp[2 * i] * g * left;
                    o[2 * i + 1] += tmp[2 * i + 1] * g * right;
                }
                // A short count ends the voice at once, including any stop ramp still running.
                if (got < n) {
                    v->playing = false;
                    v->tailLeft = 0;
                }
            }
        }
        // Several loud voices can add up beyond full scale.
        for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

private:
    bool AnyActive() const {
        for (const Voice* v : voices)
            if (v->playing || v->tailLeft > 0) return true;
        return false;
    }

    void Start() {
        if (!HasBackend() || dynamic_cast<HeadlessBackend*>(&GetBackend())) return;
        {
            std::lock_guard<std::mutex> lock(mu);
            if (m_Stopping) return;
        }
        QuietAlsa quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            ReportNoSoundDevice(SDL_GetError());
            return;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = kAudioRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = [](void* user, Uint8* stream, int len) {
            auto* e = static_cast<Engine*>(user);
            std::lock_guard<std::mutex> lock(e->mu);
            e->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
        };
        want.userdata = this;
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            ReportNoSoundDevice(SDL_GetError());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            m_Device = device;
        }
        m_Refill = std::thread([this] {
            std::unique_lock<std::mutex> lock(mu);
            while (!m_Stopping) {
                m_Wake.wait_for(lock, std::chrono::milliseconds(50));
                if (m_Stopping) break;
                for (Voice* v : voices)
                    if (v->playing) v->Refill();
            }
        });
        SDL_PauseAudioDevice(device, 0);
    }

public:
    // Closes the device and ends the refill thread; the mixer goes on clocked.
    // Not with the lock held: closing waits for SDL's audio thread, whose
    // callback takes the lock.
    void Stop() {
        SDL_AudioDeviceID device;
        {
            std::lock_guard<std::mutex> lock(mu);
            device = m_Device;
            m_Stopping = true;  // also keeps a device from opening afterwards
        }
        m_Wake.notify_all();
        // Both the refill thread and the callback need the lock to finish, so joining and closing
        // happen without it. Without a device there was no thread to join.
        if (m_Refill.joinable()) m_Refill.join();
        if (device != 0) SDL_CloseAudioDevice(device);
        std::lock_guard<std::mutex> lock(mu);
        // Cleared only after the device is closed, so the callback and the clocked mixer never
        // render at the same time.
        m_Device = 0;
    }

private:
    std::once_flag m_StartOnce;
    SDL_AudioDeviceID m_Device = 0;
    std::thread m_Refill;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    SteadyClock m_Steady;
    Clock* m_Clock = nullptr;
    // Clock time at which counting began; m_Rendered is the number of frames accounted for since
    // then.
    int64_t m_BaseNs = 0;
    int64_t m_Rendered = 0;
};

// Decoded sounds shared by name while any sound holds them.
std::mutex g_CacheMutex;
// Weak pointers do not keep a sound alive: its samples go with the last voice using them, and the
// dead entry is replaced when the name is loaded again.
std::map<std::string, std::weak_ptr<const Pcm>> g_Cache;

// The loader is copied under the lock but called without it, so a slow file read does not hold up
// the mixer.
bool LoadBytes(const char* who, const std::string& name, std::vector<uint8_t>& bytes) {
    SoundFileLoader loader;
    {
        std::lock_guard<std::mutex> lock(Engine::Get().mu);
        loader = Engine::Get().loader;
    }
    if (!loader) {
        CErrorLog::Write("Err. %s(%s): no file loader", who, name.c_str());
        return false;
    }
    if (!loader(name, bytes)) {
        CErrorLog::Write("Err. %s(%s): cannot read the file", who, name.c_str());
        return false;
    }
    return true;
}

// The cache lock is not held while decoding, so two threads may decode the same name at once. Each
// gets valid samples and the later one stays in the cache.
std::shared_ptr<const Pcm> DecodeWhole(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(g_CacheMutex);
        auto it = g_Cache.find(name);
        if (it != g_Cache.end()) {
            if (auto p = it->second.lock()) return p;
            g_Cache.erase(it);
        }
    }
    std::vector<uint8_t> bytes;
    if (!LoadBytes("CSound::Load", name, bytes)) return nullptr;
    std::string error;
    auto reader = OpenSoundReader(std::move(bytes), name, &error);
    if (!reader) {
        CErrorLog::Write("Err. CSound::Load(%s): %s", name.c_str(), error.c_str());
        return nullptr;
    }
    auto pcm = std::make_shared<Pcm>();
    pcm->rate = reader->Rate();
    pcm->channels = reader->Channels();
    const int chunk = 8192;
    std::vector<float> buf(static_cast<std::size_t>(chunk) * pcm->channels);
    for (;;) {
        int got = reader->Read(buf.data(), chunk);
        if (got <= 0) break;
        // Tested before the samples are added; a sound over the limit is refused as a whole, not
        // cut.
        if (static_cast<int64_t>(pcm->samples.size()) + got * pcm->channels > kMaxDecodedSamples) {
            CErrorLog::Write("Err. CSound::Load(%s): sound too long", name.c_str());
            return nullptr;
        }
        pcm->samples.insert(pcm->samples.end(), buf.begin(), buf.begin() + got * pcm->channels);
    }
    pcm->frames = static_cast<int64_t>(pcm->samples.size()) / pcm->channels;
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    g_Cache[name] = pcm;
    return pcm;
}

}  // namespace
}  // namespace audio_detail

using audio_detail::Engine;

void SetSoundFileLoader(SoundFileLoader loader) {
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    Engine::Get().loader = std::move(loader);
}

bool HasSoundFileLoader() {
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    return static_cast<bool>(Engine::Get().loader);
}

void SyncAudio() {
    Engine::Get().EnsureStarted();
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    Engine::Get().SyncLocked();
}

bool HasAudioDevice() { return Engine::Get().HasDevice(); }
void CloseAudioDevice() { Engine::Get().Stop(); }

// Syncs first, so the frames due up to now still follow the old setting. Only the clocked mixer
// fills the capture, and switching it off drops what was not taken.
void SetAudioCapture(bool on) {
    Engine::Get().EnsureStarted();
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    Engine::Get().SyncLocked();
    Engine::Get().capture = on;
    if (!on) Engine::Get().captured.clear();
}

std::vector<float> TakeAudioCapture() {
    Engine::Get().EnsureStarted();
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    Engine::Get().SyncLocked();
    std::vector<float> out;
    // Takes the frames and leaves an empty buffer behind; capturing goes on if it was on.
    out.swap(Engine::Get().captured);
    return out;
}

int PlayingVoiceCount() {
    Engine::Get().EnsureStarted();
    std::lock_guard<std::mutex> lock(Engine::Get().mu);
    // Sounds that should have ended by now are ended before the count. Voices that only ring out
    // after a stop are not counted.
    Engine::Get().SyncLocked();
    int n = 0;
    for (auto* v : Engine::Get().voices) n += v->playing ? 1 : 0;
    return n;
}

// Hundredths of a decibel to an amplitude factor: -2000 gives 0.1, -600 about 0.5. From -10000
// down it is exactly 0, not just a very small gain.
float CentibelToGain(int centibels) {
    if (centibels <= -10000) return 0.0f;
    if (centibels >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(centibels) / 2000.0f);
}

std::string FindSoundFont() {
    static const char* const kFonts[] = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/FluidR3_GM.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
    };
    for (const char* f : kFonts) {
        struct stat st{};
        if (stat(f, &st) == 0 && S_ISREG(st.st_mode)) return f;
    }
    return "";
}

// --- CSoundBase ---

#define VLD_AUDIO_LOCK                                          \
    Engine& engine = Engine::Get();                             \
    engine.EnsureStarted();                                     \
    std::lock_guard<std::mutex> lock(engine.mu);                \
    engine.SyncLocked()

CSoundBase::CSoundBase() = default;

CSoundBase::~CSoundBase() { Detach(); }

// Gain and loop are set before Add, because from then on other threads can see the voice. Volume
// and loop set before loading, or for an earlier voice, carry over this way.
void CSoundBase::Attach(std::unique_ptr<audio_detail::Voice> voice) {
    Detach();
    voice->gain = CentibelToGain(m_Volume);
    voice->loop = m_Loop;
    m_Voice = voice.release();
    Engine::Get().Add(m_Voice);
}

void CSoundBase::Detach() {
    if (!m_Voice) return;
    // Has to come before the delete, as the mixer may be rendering this voice right now.
    Engine::Get().Remove(m_Voice);
    delete m_Voice;
    m_Voice = nullptr;
}

bool CSoundBase::IsLoaded() const { return m_Voice != nullptr; }

void CSoundBase::SetLoop(bool loop) {
    m_Loop = loop;
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    m_Voice->loop = loop;
}

// Starts from the beginning, even when the sound is already playing, and drops a fade or stop ramp
// still under way. The loop flag must be set before Rewind, since streams and MIDI read it there.
bool CSoundBase::Play() {
    if (!m_Voice) return false;
    VLD_AUDIO_LOCK;
    m_Voice->loop = m_Loop;
    m_Voice->tailLeft = 0;
    m_Voice->fade.Clear();
    m_Voice->Rewind();
    m_Voice->playing = m_Voice->Startable();
    return m_Voice->playing;
}

void CSoundBase::Stop() {
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    // Only a playing voice gets the ramp: a second Stop would otherwise start it anew at full
    // level.
    if (m_Voice->playing) m_Voice->tailLeft = audio_detail::kStopTail;
    m_Voice->playing = false;
}

bool CSoundBase::IsPlay() {
    if (!m_Voice) return false;
    VLD_AUDIO_LOCK;
    // False as soon as Stop is called, although the stop ramp can still be heard.
    return m_Voice->playing;
}

void CSoundBase::SetVolume(int centibels) {
    m_Volume = std::clamp(centibels, -10000, 0);
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    m_Voice->gain = CentibelToGain(m_Volume);
}

void CSoundBase::FadeOut(int ms) {
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    // Changes only the level: the sound plays on silently after the fade until it ends or is
    // stopped.
    m_Voice->fade.Start(audio_detail::MsToFrames(ms));
    // A sound that does not play has nothing left to fade.
    if (!m_Voice->playing && m_Voice->tailLeft == 0) m_Voice->fade.done = m_Voice->fade.total;
}

bool CSoundBase::IsFading() {
    if (!m_Voice) return false;
    VLD_AUDIO_LOCK;
    return m_Voice->fade.Running();
}

void CSoundBase::StopFade() {
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    // The level returns to the set volume at once, even after a finished fade.
    m_Voice->fade.Clear();
}

// --- CSound ---

bool CSound::Load(const std::string& name) {
    // Lets go of the old sound first, so after a failed load nothing is loaded.
    Release();
    auto pcm = audio_detail::DecodeWhole(name);
    if (!pcm) return false;
    auto v = std::make_unique<audio_detail::PcmVoice>();
    v->pcm = std::move(pcm);
    v->Rewind();
    Attach(std::move(v));
    return true;
}

void CSound::Release() { Detach(); }

// --- CStreamSound ---

bool CStreamSound::Open(const std::string& name) {
    Close();
    std::vector<uint8_t> bytes;
    if (!audio_detail::LoadBytes("CStreamSound::Open", name, bytes)) return false;
    std::string error;
    auto reader = OpenSoundReader(std::move(bytes), name, &error);
    if (!reader) {
        CErrorLog::Write("Err. CStreamSound::Open(%s): %s", name.c_str(), error.c_str());
        return false;
    }
    return Open(std::move(reader));
}

bool CStreamSound::Open(std::unique_ptr<SoundReader> reader) {
    Close();
    if (!reader) return false;
    m_Frames = reader->Frames();
    auto v = std::make_unique<audio_detail::StreamVoice>();
    v->reader = std::move(reader);
    Attach(std::move(v));
    return true;
}

void CStreamSound::Close() {
    Detach();
    m_LoopStart = m_LoopEnd = 0;
    m_Frames = -1;
}

void CStreamSound::SetLoopRange(int64_t start, int64_t end) {
    m_LoopStart = std::max<int64_t>(0, start);
    m_LoopEnd = std::max<int64_t>(0, end);
    if (m_Frames >= 0) m_LoopEnd = std::min(m_LoopEnd, m_Frames);
    if (m_LoopEnd <= m_LoopStart) m_LoopStart = m_LoopEnd = 0;  // an empty range loops the whole file
    if (!m_Voice) return;
    VLD_AUDIO_LOCK;
    static_cast<audio_detail::StreamVoice*>(m_Voice)->SetRange(m_LoopStart, m_LoopEnd);
}

// --- CQueuedSound ---

CQueuedSound::CQueuedSound() { Attach(std::make_unique<audio_detail::QueueVoice>()); }

void CQueuedSound::Queue(const float* stereo, int frames) {
    if (frames <= 0) return;
    VLD_AUDIO_LOCK;
    auto* q = static_cast<audio_detail::QueueVoice*>(m_Voice);
    q->Push(stereo, static_cast<std::size_t>(frames));
    // More frames cancel an earlier Finish. If the voice has already ended on it, Play is needed
    // to hear them.
    q->finished = false;
}

// What is still queued is played first; the sound ends when the queue runs empty.
void CQueuedSound::Finish() {
    VLD_AUDIO_LOCK;
    static_cast<audio_detail::QueueVoice*>(m_Voice)->finished = true;
}

void CQueuedSound::Clear() {
    VLD_AUDIO_LOCK;
    auto* q = static_cast<audio_detail::QueueVoice*>(m_Voice);
    q->Clear();
    q->finished = false;
}

int64_t CQueuedSound::Queued() {
    VLD_AUDIO_LOCK;
    return static_cast<int64_t>(static_cast<audio_detail::QueueVoice*>(m_Voice)->count);
}

// --- CSoundFader ---

void CSoundFader::Reset() {
    if (!m_Target) return;
    // The fade multiplies the gain, so after a finished fade no volume would be heard until it is
    // cleared.
    m_Target->StopFade();
    m_Target->SetVolume(m_Volume);
}

void CSoundFader::FadeOut(int ms) {
    if (m_Target) m_Target->FadeOut(ms);
}

bool CSoundFader::IsFading() { return m_Target && m_Target->IsFading(); }

// --- CAudioMixer and CMixerFader ---

namespace {
bool GoodLine(int line) { return line >= 0 && line < CAudioMixer::kLines; }
}  // namespace

bool CAudioMixer::GetVolume(int line, int& volume, int& balance) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    const auto& l = engine.lines[line];
    // Reports the level as faded so far, but without the mute: 40000 halfway through a fade reads
    // 20000.
    volume = static_cast<int>(std::lround(l.volume * l.fade.Level()));
    balance = l.balance;
    return true;
}

bool CAudioMixer::SetVolume(int line, int volume, int balance) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    auto& l = engine.lines[line];
    // A running or finished fade still applies on top of the new volume.
    l.volume = std::clamp(volume, 0, 65535);
    l.balance = std::clamp(balance, -32768, 32767);
    return true;
}

bool CAudioMixer::GetMute(int line, bool& mute) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    mute = engine.lines[line].mute;
    return true;
}

bool CAudioMixer::SetMute(int line, bool mute) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    engine.lines[line].mute = mute;
    return true;
}

void CAudioMixer::StoreVolumes() {
    VLD_AUDIO_LOCK;
    // Stores the volume without the fade, so it can be taken during a fade; CMixerFader::Reset
    // returns to it.
    for (auto& l : engine.lines) l.storedVolume = l.volume;
}

void CAudioMixer::StoreMutes() {
    VLD_AUDIO_LOCK;
    for (auto& l : engine.lines) l.storedMute = l.mute;
}

bool CAudioMixer::GetStored(int line, int& volume, bool& mute) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    volume = engine.lines[line].storedVolume;
    mute = engine.lines[line].storedMute;
    return true;
}

void CMixerFader::Reset(int line) {
    if (!GoodLine(line)) return;
    VLD_AUDIO_LOCK;
    auto& l = engine.lines[line];
    l.fade.Clear();
    // A line whose volume was never stored goes back to full, 65535.
    l.volume = l.storedVolume;
}

void CMixerFader::FadeOut(int line, int ms) {
    if (!GoodLine(line)) return;
    VLD_AUDIO_LOCK;
    // The line stays silent after the fade, for sounds started later too, until Reset.
    engine.lines[line].fade.Start(audio_detail::MsToFrames(ms));
}

bool CMixerFader::IsFading(int line) {
    if (!GoodLine(line)) return false;
    VLD_AUDIO_LOCK;
    return engine.lines[line].fade.Running();
}

// --- CMidiPlayer ---

CMidiPlayer::~CMidiPlayer() = default;

// The 14 bytes of the file header and the 8 of the first track header make the 22 byte minimum,
// which also keeps both comparisons inside the buffer.
bool CMidiPlayer::Open(const std::string& name) {
    Close();
    std::vector<uint8_t> bytes;
    if (!audio_detail::LoadBytes("CMidiPlayer::Open", name, bytes)) return false;
    // A standard MIDI file: a six-byte header chunk and a track chunk after it.
    bool midi = bytes.size() >= 22 && std::memcmp(bytes.data(), "MThd\0\0\0\x06", 8) == 0 &&
                std::memcmp(bytes.data() + 14, "MTrk", 4) == 0;
    if (!midi) {
        CErrorLog::Write("Err. CMidiPlayer::Open(%s): not a MIDI file", name.c_str());
        return false;
    }
    auto v = std::make_unique<audio_detail::MidiVoice>();
    if (!v->synth) {
        CErrorLog::Write("Err. CMidiPlayer::Open(%s): no synthesizer", name.c_str());
        return false;
    }
    // The voice keeps the file, because each Rewind hands it to a new player.
    v->bytes = std::move(bytes);
    Attach(std::move(v));
    return true;
}

void CMidiPlayer::Close() { Detach(); }

// --- CCdPlayer ---

namespace {
// The device of a drive setting: "" the default drive; a path (a device
// node, or a .cue image) as it stands; a drive letter the n-th drive of the
// system's list counting from "d", as the first CD drive of a Windows
// machine usually is.
std::string CdDevice(const std::string& drive) {
    if (drive.find('/') != std::string::npos) return drive;
    std::string device;
    if (drive.size() == 1 && std::isalpha(static_cast<unsigned char>(drive[0]))) {
        // "d" is 0, the first device, and "e" the second. A letter that matches none, such as "c"
        // with -1, leaves the name empty and so means the default drive.
        int n = std::tolower(static_cast<unsigned char>(drive[0])) - 'd';
        char** list = cdio_get_devices(DRIVER_DEVICE);
        for (int i = 0; list && list[i]; ++i)
            if (i == n) device = list[i];
        if (list) cdio_free_device_list(list);
    }
    return device;
}
}  // namespace

CCdPlayer::~CCdPlayer() { Close(); }

bool CCdPlayer::Open(const std::string& drive) {
    Close();
    std::string device = CdDevice(drive);
    // An image needs libcdio's BIN/CUE driver. The ending is compared in lower case only.
    bool image = device.size() > 4 && device.compare(device.size() - 4, 4, ".cue") == 0;
    CdIo_t* cd = image ? cdio_open(device.c_str(), DRIVER_BINCUE)
                       : cdio_open(device.empty() ? nullptr : device.c_str(), DRIVER_DEVICE);
    // A drive without a disc of audio tracks is as good as none.
    if (!cd || cdio_get_num_tracks(cd) == CDIO_INVALID_TRACK || cdio_get_num_tracks(cd) == 0) {
        if (cd) cdio_destroy(cd);
        CErrorLog::Write("Err. CCdPlayer::Open(%s): no audio CD", drive.c_str());
        return false;
    }
    m_Cd = cd;
    return true;
}

void CCdPlayer::Close() {
    Stop();
    // The track's voice reads from the disc handle, maybe on the refill thread, so it has to be
    // gone before the handle is destroyed.
    m_Track.reset();
    if (m_Cd) cdio_destroy(static_cast<CdIo_t*>(m_Cd));
    m_Cd = nullptr;
}

bool CCdPlayer::Play(int track) {
    if (!m_Cd) return false;
    auto* cd = static_cast<CdIo_t*>(m_Cd);
    // Ends the previous track at once, without a stop ramp, even if the new number turns out to be
    // wrong.
    m_Track.reset();
    track_t first = cdio_get_first_track_num(cd);
    track_t count = cdio_get_num_tracks(cd);
    // With first track 1 and 12 tracks, 1 to 12 are accepted, and of these only audio tracks.
    if (track < first || track >= first + count ||
        cdio_get_track_format(cd, static_cast<track_t>(track)) != TRACK_FORMAT_AUDIO) {
        CErrorLog::Write("Err. CCdPlayer::Play(%d): no such audio track", track);
        return false;
    }
    lsn_t from = cdio_get_track_lsn(cd, static_cast<track_t>(track));
    lsn_t to = cdio_get_track_last_lsn(cd, static_cast<track_t>(track));
    if (from == CDIO_INVALID_LSN || to == CDIO_INVALID_LSN || to < from) return false;
    m_Track = std::make_unique<CTrackSound>();
    m_Track->Start(std::make_unique<audio_detail::CdTrackReader>(cd, from, to), m_Loop);
    return true;
}

void CCdPlayer::Stop() {
    // The track object is kept, so its stop ramp can still be mixed.
    if (m_Track) m_Track->Stop();
}

bool CCdPlayer::IsPlay() { return m_Track && m_Track->IsPlay(); }

void CCdPlayer::CTrackSound::Start(std::unique_ptr<SoundReader> reader, bool loop) {
    auto v = std::make_unique<audio_detail::StreamVoice>();
    v->reader = std::move(reader);
    v->line = 3;
    // Attach copies the loop flag into the voice, and Play needs both the voice and its reader in
    // place, hence this order.
    SetLoop(loop);
    Attach(std::move(v));
    Play();
}

// --- CTimer ---

namespace {
// Follows the backend's clock when there is one, as the clocked mixer does, so timers and sound
// keep the same time.
int64_t NowMs() {
    if (HasBackend()) return GetBackend().GetClock().NowMs();
    static SteadyClock steady;
    return steady.NowMs();
}
}  // namespace

void CTimer::Restart() { m_StartMs = NowMs(); }

int64_t CTimer::GetMs() const { return NowMs() - m_StartMs; }

}  // namespace vld
