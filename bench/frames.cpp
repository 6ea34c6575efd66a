// What one frame of the whole player costs the engine itself, on the headless
// backend (the window's drawing is not in it): a still reading scene waiting
// for a click, text being typed at text speed 8, and 1000 small static layers
// against one, with nothing changing. An idle frame should cost next to
// nothing whatever the scene holds; the ratios to the one-layer frame are
// printed at the end.
//
// Each case writes a small game folder, runs the player on it and times the
// frames after a warm-up (the start-up and the first drawing of the scene are
// not counted): one iteration is one pass of the main loop. The typing case
// clicks once a second, as a reader would at the end of each page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/App.h"
#include "core/System.h"
#include "platform/App.h"
#include "platform/DebugWindow.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

namespace fs = std::filesystem;

enum Scene { kReading, kTyping, kManyLayers, kOneLayer };

constexpr int kWarmUpFrames = 100;  // two seconds: the reading scene's page is shown by then
constexpr int kFrames = 1500;       // thirty seconds of frames

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The message window of the scenes: letters in cell 0, a blinking click icon.
const char* const kWindow =
    "$CGF = \"<10*10:FFE080:255\", \"<10*10:80C0FF:255\"\r\n"
    "#ALL = 0, 0, 1, 1\r\n#TFC = 1, 2\r\n#TXA = 60, 388, 540, 48\r\n"
    "$TDF = \"<SIZE=20><FEED=-4><S><ECOL=\"\"101020\"\">\"\r\n"
    "#TIM = 10, 10\r\n#TIP = 0, 1\r\n$THC = \"FFDEAD\"\r\n"
    ":0\r\n@ADR 0, 4, 0, 400\r\n@AER 300\r\n@ALP\r\n"
    ":1\r\n@ADR 1, 4, 0, 400\r\n@AER 300\r\n@ALP\r\n";

std::string SceneScript(Scene scene) {
    std::string s;
    switch (scene) {
    case kReading:
    case kTyping: {
        s += "@LLD 0, \"game\\bg.bmp\"\r\n@LLP 1, 40, 380, \"<560*60:1E2A50:176\"\r\n@LUD\r\n";
        s += "@LLD 2, \"game\\Window.ztx\"\r\n@LUD\r\n";
        const std::string sentence = JP("文字はひとつずつ現れて、ページの終わりでクリックを待ちます。");
        // Typing: pages of letters, one after the other, each ending at a click.
        if (scene == kTyping) s += ":L\r\n";
        for (int i = 0; i < (scene == kTyping ? 4 : 1); ++i) s += sentence;
        s += "#\r\n";
        if (scene == kTyping) s += "@CJP \":L\"\r\n";
        break;
    }
    case kManyLayers:
    case kOneLayer: {
        const int layers = scene == kManyLayers ? 1000 : 1;
        for (int i = 0; i < layers; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "@LLP %d, %d, %d, \"<8*8:%06X:255\"\r\n", i, (i * 13) % 632,
                          (i * 7) % 472, (i * 2654435761u) & 0xFFFFFFu);
            s += line;
        }
        s += "@LUD\r\n";
        break;
    }
    }
    return s + "@CWT 100000000\r\n";
}

void Frame(benchmark::State& state, Scene scene) {
    const fs::path dir = fs::temp_directory_path() / ("vld-bench-frames-" + std::to_string(getpid()));
    fs::remove_all(dir);
    Write(dir / "game" / "Game.VLD", "#GWS = 640, 480\r\n$GSS = \"game\\Start.zsn\"\r\n");
    Write(dir / "game" / "Start.zsn", SceneScript(scene));
    Write(dir / "game" / "Window.ztx", kWindow);
    Write(dir / "game" / "bg.bmp", layertest::Bmp(640, 480, [](int x, int y) {
              return static_cast<uint32_t>((x * 255 / 639) << 16 | (y * 255 / 479) << 8 | 0x60);
          }));
    const fs::path oldDir = fs::current_path();
    fs::current_path(dir);

    auto owned = std::make_unique<vld::HeadlessBackend>();
    vld::HeadlessBackend* hb = owned.get();
    vld::SetBackend(std::move(owned));
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    g_System = ZSystem();
    std::string game = (dir / "game").string();
    char* argv[] = {const_cast<char*>("velandra"), game.data(), nullptr};
    CAppInitializer::Init(2, argv);

    bool timing = false;
    int changed = 0;
    hb->onPump = [&](int pump) {
        // The reader clicks every second: a page of the window types in
        // about 0.8 s and then waits for the click.
        if (scene == kTyping && pump % 50 == 0) hb->Input().FeedMouseButton(vld::kMouseLeft, true);
        if (scene == kTyping && pump % 50 == 1) hb->Input().FeedMouseButton(vld::kMouseLeft, false);
        if (pump < kWarmUpFrames) return;
        if (!timing) {
            timing = true;
            changed = hb->ChangedPresents();
        }
        if (!state.KeepRunning()) hb->PushQuit();
    };
    ZApp app;
    app.Run();
    // Frames whose picture changed, per timed frame: 0 for a still scene.
    state.counters["changed_frames"] =
        benchmark::Counter(hb->ChangedPresents() - changed, benchmark::Counter::kAvgIterations);

    vld::SetBackend(nullptr);
    fs::current_path(oldDir);
    fs::remove_all(dir);
}

void BM_ReadingSceneWaitingForAClick(benchmark::State& state) { Frame(state, kReading); }
void BM_TypingAtTextSpeed8(benchmark::State& state) { Frame(state, kTyping); }
void BM_ThousandStaticLayers(benchmark::State& state) { Frame(state, kManyLayers); }
void BM_OneStaticLayer(benchmark::State& state) { Frame(state, kOneLayer); }

BENCHMARK(BM_ReadingSceneWaitingForAClick)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingAtTextSpeed8)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandStaticLayers)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneStaticLayer)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Keeps each case's real time per frame for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0) m_Ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double one = m_Ns["BM_OneStaticLayer"];
        if (one <= 0) return;
        auto ratio = [&](const char* name) { return m_Ns[name] / one; };
        std::printf("idle frame ratios: 1000 layers / 1 layer = %.2f, reading scene / 1 layer = %.2f\n",
                    ratio("BM_ThousandStaticLayers"), ratio("BM_ReadingSceneWaitingForAClick"));
    }

private:
    std::map<std::string, double> m_Ns;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
