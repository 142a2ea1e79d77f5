// A scenario flown through panelhost: every call-out the trace says started
// is heard in the --audio recording at that moment, and nothing before the
// first one.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;

TEST(Recording, CalloutsStartedInTheTraceAreHeardAtTheirTime) {
    const fs::path scenario = fs::path(COCKPIT_SOURCE_DIR) / "scenarios" / "demo" / "10-gpws-approach.json";
    if (!fs::exists(scenario))
        GTEST_SKIP() << scenario << " is not there";
    const fs::path dir = fs::temp_directory_path() / ("recording-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path trace = dir / "trace.jsonl", audio = dir / "audio.wav";
    std::string command = std::string(PANELHOST_PATH) + " run '" + scenario.string() + "' --trace '" +
                          trace.string() + "' --audio '" + audio.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // When each call-out started, and where the recording starts.
    std::uint32_t first_clock = 0;
    bool first = true;
    std::vector<std::pair<std::uint32_t, std::string>> starts;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.contains("clock_ms"))
            continue;
        std::uint32_t clock = j["clock_ms"].get<std::uint32_t>();
        if (first) {
            first_clock = clock;
            first = false;
        }
        if (j.contains("sounds"))
            for (const auto& s : j["sounds"])
                if (s["result"] == "started")
                    starts.emplace_back(clock, s["sound"].get<std::string>());
    }
    ASSERT_FALSE(starts.empty()) << "the approach scenario no longer sounds any call-out";

    auto wav = wavebytes::read_file(audio);
    ASSERT_GT(wav.size(), 44u);
    std::vector<std::int16_t> pcm((wav.size() - 44) / 2);
    std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
    const std::size_t rate = 44100, channels = 2;
    // The recording is what the README promises a player: 16-bit PCM, 44.1 kHz, stereo.
    auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | std::uint8_t(wav[at + std::size_t(i)]);
        return v;
    };
    EXPECT_EQ(le(20, 2), 1u) << "PCM";
    EXPECT_EQ(le(22, 2), channels);
    EXPECT_EQ(le(24, 4), rate);
    EXPECT_EQ(le(28, 4), rate * channels * 2) << "bytes a second";
    EXPECT_EQ(le(32, 2), channels * 2) << "bytes a frame";
    EXPECT_EQ(le(34, 2), 16u);
    auto loud = [&](std::uint32_t from_ms, std::uint32_t to_ms) {
        std::size_t a = std::size_t(from_ms - first_clock) * rate / 1000 * channels;
        std::size_t b = std::min(pcm.size(), std::size_t(to_ms - first_clock) * rate / 1000 * channels);
        int peak = 0;
        for (std::size_t i = a; i < b; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        return peak;
    };
    // Silence until the first call-out; sound within 50 ms of every start.
    EXPECT_EQ(loud(first_clock, starts.front().first), 0);
    for (const auto& [clock, sound] : starts)
        EXPECT_GT(loud(clock, clock + 50), 1000) << sound << " at " << clock << " ms";
    fs::remove_all(dir);
}
