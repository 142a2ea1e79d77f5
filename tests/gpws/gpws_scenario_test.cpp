// The GPWS end to end through panelhost: the EADI publishes the radio
// altitude from the simulator's variables, the GPWS flashes and speaks, and
// the pilot's clicks reach its buttons; all read back from the trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr double FPM_PER_VS_UNIT = 0.76884375;

// Aircraft altitude (variable 0x49, metres) that puts the radio altitude at
// `height` feet over ground at sea level, as the EADI computes it.
double altitude_for(double height) { return (height + 8) / 3.2804; }

struct ScenarioRun {
    int exit_code = -1;
    std::vector<json> frames;   // trace lines of frames
    std::vector<json> clicks;   // trace lines of clicks
    std::string stderr_text;
};

ScenarioRun run_file(const fs::path& file, const fs::path& dir, const std::string& name) {
    const fs::path trace = dir / (name + ".jsonl");
    const fs::path err = dir / (name + ".err");
    const std::string cmd = std::string(PANELHOST_PATH) + " run '" + file.string() + "' --trace '" + trace.string() +
                            "' 2>'" + err.string() + "' >/dev/null";
    ScenarioRun r;
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(err);
    r.stderr_text.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    std::ifstream t(trace);
    for (std::string line; std::getline(t, line);) {
        json j = json::parse(line);
        (j.contains("frame") ? r.frames : r.clicks).push_back(std::move(j));
    }
    return r;
}

fs::path scratch_dir() {
    const fs::path dir = fs::temp_directory_path() / ("gpws-e2e-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

ScenarioRun run_scenario(const json& scenario, const std::string& name) {
    const fs::path dir = scratch_dir();
    const fs::path file = dir / (name + ".json");
    std::ofstream(file) << scenario.dump(2);
    ScenarioRun r = run_file(file, dir, name);
    fs::remove_all(dir);
    return r;
}

// The GPWS lamp's value in a frame line: 0 lit, -1 dark.
double lamp(const json& frame, int n) { return frame.at("gauges").at("GPWS").at(n).at("value").get<double>(); }
constexpr int BELOW_GS = 1;
constexpr int PULL_UP = 2;

std::vector<std::string> sounds(const json& line) {
    std::vector<std::string> names;
    for (const auto& s : line.at("sounds"))
        names.push_back(s.at("sound").get<std::string>());
    return names;
}

// Established at 1500 ft, descending at 5000 ft/min: PULL UP flashes one
// second on, one second off, in step with the clock, and the call-out is
// asked for every frame.
TEST(GpwsScenario, PullUpFlashesWithTheClock) {
    const json scenario = {
        {"gauges", {"EADI", "GPWS"}},
        {"clock_ms", 1000},
        {"frame_ms", 125},
        {"vars", {{"0x2", 0}, {"0x49", altitude_for(1500)}, {"0x41", -5000 / FPM_PER_VS_UNIT}, {"0x3d", 200}}},
        {"steps", {{{"frames", 33}}}},
    };
    const ScenarioRun r = run_scenario(scenario, "flash");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    ASSERT_EQ(r.frames.size(), 33u);
    for (const json& f : r.frames) {
        const auto clock = f.at("clock_ms").get<std::uint32_t>();
        const bool lit_half = clock % 2000 > 1000;
        EXPECT_EQ(lamp(f, PULL_UP), lit_half ? 0.0 : -1.0) << "clock " << clock;
        EXPECT_EQ(lamp(f, BELOW_GS), -1.0) << "clock " << clock;
        EXPECT_EQ(sounds(f), std::vector<std::string>{"pullup"}) << "clock " << clock;
        for (const auto& s : f.at("sounds")) {
            EXPECT_EQ(s.at("volume"), 85);
            EXPECT_EQ(s.at("loop"), 0);
        }
    }
}

// Below the glide slope: BELOW GS lit and the call-out. The pilot presses
// BELOW GS: both stop for good, and GS TEST then runs its test even below
// the slope.
TEST(GpwsScenario, CancelSilencesTheGlideSlopeAlert) {
    const json scenario = {
        {"gauges", {"EADI", "GPWS"}},
        {"clock_ms", 1000},
        {"frame_ms", 100},
        {"vars",
         {{"0x2", 0}, {"0x49", altitude_for(600)}, {"0x3d", 140}, {"0x149", 16383}, {"0x14d", 16383},
          {"0x2c", 1}, {"0x29", -300}}},
        {"steps",
         {
             {{"frames", 5}},
             {{"click", {{"gauge", "GPWS"}, {"area", 1}}}},
             {{"frames", 5}},
             {{"vars", {{"0x49", altitude_for(120)}, {"0x2c", 0}, {"0x29", -500}}}},   // lower band too
             {{"frames", 5}},
             {{"click", {{"gauge", "GPWS"}, {"area", 0}}}},
             {{"frames", 2}},
         }},
    };
    const ScenarioRun r = run_scenario(scenario, "cancel");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    ASSERT_EQ(r.frames.size(), 17u);
    ASSERT_EQ(r.clicks.size(), 2u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lamp(r.frames[i], BELOW_GS), 0.0) << i;
        EXPECT_EQ(sounds(r.frames[i]), std::vector<std::string>{"glide_slope"}) << i;
    }
    for (std::size_t i = 5; i < 15; ++i) {
        EXPECT_EQ(lamp(r.frames[i], BELOW_GS), -1.0) << i;
        EXPECT_EQ(lamp(r.frames[i], PULL_UP), -1.0) << i;
        EXPECT_TRUE(sounds(r.frames[i]).empty()) << i;
    }
    // The self-test: both lamps and its own glide-slope call-out at once.
    EXPECT_EQ(lamp(r.frames[15], BELOW_GS), 0.0);
    EXPECT_EQ(lamp(r.frames[15], PULL_UP), 0.0);
    EXPECT_EQ(sounds(r.frames[15]), std::vector<std::string>{"glide_slope"});
    EXPECT_TRUE(sounds(r.frames[16]).empty());
}

// The demo approach: each envelope in turn, then the self-test. Runs of
// frames asking for the same call-out, in order.
TEST(GpwsScenario, DemoApproachSpeaksTheAlertsInOrder) {
    const fs::path dir = scratch_dir();
    const ScenarioRun r =
        run_file(fs::path(COCKPIT_SOURCE_DIR) / "scenarios/demo/10-gpws-approach.json", dir, "demo");
    fs::remove_all(dir);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    std::vector<std::string> runs;
    std::string previous;
    for (const json& f : r.frames) {
        const auto names = sounds(f);
        ASSERT_LE(names.size(), 1u) << "frame " << f.at("frame");
        const std::string now = names.empty() ? "" : names[0];
        if (!now.empty() && now != previous)
            runs.push_back(now);
        previous = now;
    }
    const std::vector<std::string> expected = {
        "sink_rate", "too_low_gear", "too_low_flap", "glide_slope", "pullup",   // the approach
        "glide_slope", "pullup", "pullup", "pullup",                            // the self-test
    };
    EXPECT_EQ(runs, expected);
}

}  // namespace
