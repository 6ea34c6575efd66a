// Memory and start-up time of playing a 60 MB movie (3000 pictures with
// sound, its index at the end) through the resource reader, read as it plays,
// beside reading it whole first and handing the decoder a copy; and of a
// still 640 x 480 picture over ten minutes of sound, whose sound must be
// decoded only as it plays. Each is taken as the player takes it: every
// 20 ms the sound up to half a second ahead and the pictures due. Peak memory
// is the process's resident peak above what it held before the open (read it
// from a Release build: AddressSanitizer keeps released memory resident).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceFile.h"
#include "layer/MoviePlayer.h"
#include "platform/MovieDecoder.h"
#include "tests/platform/MovieMaker.h"

namespace {

const TempMovie& Movie() {
    static const TempMovie movie(LongMovieSpec());
    return movie;
}

const MovieSpec kStillSpec{.width = 640, .height = 480, .frames = 1, .sound = true, .soundMs = 600000, .bFrames = 2};

const TempMovie& StillMovie() {
    static const TempMovie movie(kStillSpec);
    return movie;
}

// A "VmHWM"/"VmRSS" line of /proc/self/status, in bytes.
int64_t StatusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// The resident peak starts again from the present size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Plays the open movie through on a clock of its own; the pictures shown.
int PlayThrough(vld::MovieDecoder& d, int64_t& firstPictureUs, std::chrono::steady_clock::time_point start) {
    constexpr int kStepMs = 20;
    CSurface32 picture;
    std::vector<float> sound(2 * 4410);
    int pictures = 0;
    for (int64_t now = 0; !d.AtEnd() && now <= d.DurationMs() + 1000; now += kStepMs) {
        while (d.SoundMs() < now + ZMovieFF::kSoundAheadMs && d.ReadSound(sound.data(), 4410) > 0) {
        }
        for (int64_t ms = 0; d.PeekPicture(now + kStepMs, ms) && ms <= now;) {
            d.TakePicture(&picture);
            if (pictures++ == 0)
                firstPictureUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start).count();
        }
    }
    return pictures;
}

void Play(benchmark::State& state, const TempMovie& movie, const MovieSpec& spec, bool whole) {
    if (!movie.made) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    int64_t peak = 0, firstPictureUs = 0;
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = StatusBytes("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        vld::MovieDecoder d;
        if (whole) {
            // Read whole, then a copy for the decoder.
            ZResourceFile file;
            file.Read(movie.path);
            d.Open(std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
        } else {
            auto file = std::make_unique<ZMovieFile>();
            file->Open(movie.path);
            d.Open(std::move(file));
        }
        const int pictures = PlayThrough(d, firstPictureUs, start);
        peak = StatusBytes("VmHWM:") - before;
        if (pictures != spec.frames || !d.AtEnd()) state.SkipWithError("the movie did not play whole");
    }
    state.counters["movie_MB"] = static_cast<double>(movie.size) / (1 << 20);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_share"] = static_cast<double>(peak) / static_cast<double>(movie.size);
    state.counters["first_picture_ms"] = static_cast<double>(firstPictureUs) / 1000;
}

void BM_MovieStreamed(benchmark::State& state) { Play(state, Movie(), LongMovieSpec(), false); }
void BM_MovieReadWhole(benchmark::State& state) { Play(state, Movie(), LongMovieSpec(), true); }
void BM_StillPictureOverLongSound(benchmark::State& state) { Play(state, StillMovie(), kStillSpec, false); }

BENCHMARK(BM_MovieStreamed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadWhole)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillPictureOverLongSound)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
