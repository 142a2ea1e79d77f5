// Converting call-outs to 16-bit PCM: our loader against sox, on a ten-second
// 44.1 kHz stereo file in IMA ADPCM and in mu-law.
//
//   BM_SoundLoad/<enc>     the module's loader in this process (read, convert)
//   BM_SoundVsSox/<enc>    `panelhost wave FILE --pcm OUT` against
//                          `sox -D FILE -t raw -e signed -b 16 OUT`, each a
//                          whole process from start to written file, taken
//                          turn about; the time is ours, the counters give
//                          sox's and our_over_sox, our time over sox's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sound/sound.h"

namespace fs = std::filesystem;

namespace {

const char* const encodings[] = {"ima-adpcm", "u-law"};

// The two ten-second files, made once by sox from one synthesized signal.
const fs::path& bench_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("sound-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::string cd = "cd '" + d.string() + "' && ";
        int rc = std::system((cd + "sox -R -n -r 44100 -c 2 -b 32 -e floating-point src.wav "
                                   "synth 10 sine 300:5000 whitenoise vol 0.8 2>/dev/null").c_str());
        for (const char* e : encodings)
            rc |= std::system((cd + "sox -R -D src.wav -e " + e + " " + e + ".wav 2>/dev/null").c_str());
        if (rc != 0)
            std::fprintf(stderr, "sound_bench: sox could not make the files in %s\n", d.c_str());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(bench_dir(), ec);
        });
        return d;
    }();
    return dir;
}

std::string wav(int which) { return (bench_dir() / (std::string(encodings[which]) + ".wav")).string(); }

double run_ms(const std::string& command) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_SoundLoad(benchmark::State& state) {
    std::string path = wav(static_cast<int>(state.range(0)));
    state.SetLabel(encodings[state.range(0)]);
    for (auto _ : state) {
        SoundBuffer s(path.c_str());
        if (!s.loaded) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(s.sample_data);
    }
}
BENCHMARK(BM_SoundLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SoundVsSox(benchmark::State& state) {
    std::string in = wav(static_cast<int>(state.range(0)));
    std::string panelhost = (fs::path(COCKPIT_MODULE_PATH).parent_path() / "panelhost" / "panelhost").string();
    std::string out = (bench_dir() / "out.raw").string();
    std::string ours = panelhost + " wave '" + in + "' --pcm '" + out + "' >/dev/null";
    std::string sox = "sox -D '" + in + "' -t raw -e signed-integer -b 16 '" + out + "' 2>/dev/null";
    state.SetLabel(encodings[state.range(0)]);
    double ours_total = 0, sox_total = 0;
    for (auto _ : state) {
        double s = run_ms(sox);
        double o = run_ms(ours);
        if (s < 0 || o < 0) {
            state.SkipWithError("sox or panelhost failed");
            break;
        }
        sox_total += s;
        ours_total += o;
        state.SetIterationTime(o / 1000.0);
    }
    if (sox_total > 0) {
        state.counters["sox_ms"] = benchmark::Counter(sox_total, benchmark::Counter::kAvgIterations);
        state.counters["our_over_sox"] = ours_total / sox_total;
    }
}
BENCHMARK(BM_SoundVsSox)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
