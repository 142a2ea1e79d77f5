// The systems demo through the panelhost program, as a panel developer sees
// it: both engines started from the overhead, levers moved, flaps set, gear
// up and down; the key events the simulator receives, in order, and what the
// panels show along the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/systems/systems_bed.h"

using json = nlohmann::json;
using namespace systems_test;

namespace {

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// A file name of this test process's own: ctest runs tests side by side.
std::string temp_file(const std::string& name) {
    return ::testing::TempDir() + "systems_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<json> run_demo(std::string& output) {
    const std::string scenario = std::string(COCKPIT_SOURCE_DIR) + "/scenarios/demo/60-systems.json";
    const std::string trace = temp_file("demo.jsonl");
    const std::string out = temp_file("panelhost.out");
    const std::string cmd = shell_quote(PANELHOST_PATH) + " run " + shell_quote(scenario) + " --trace " +
                            shell_quote(trace) + " --module " + shell_quote(COCKPIT_MODULE_PATH) + " >" +
                            shell_quote(out) + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream o(out);
    std::stringstream s;
    s << o.rdbuf();
    output = s.str();
    std::remove(out.c_str());
    std::vector<json> lines;
    if (status == 0) {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(json::parse(line));
    }
    std::remove(trace.c_str());
    return lines;
}

u32 hex_id(const json& id) { return static_cast<u32>(std::stoul(id.get<std::string>(), nullptr, 16)); }

// A value shown by an element, frame by frame, with repeats dropped.
template <class F>
std::vector<f64> changes(const std::vector<json>& lines, F value) {
    std::vector<f64> seen;
    for (const json& line : lines) {
        if (!line.contains("gauges"))
            continue;
        const f64 v = value(line.at("gauges"));
        if (seen.empty() || seen.back() != v)
            seen.push_back(v);
    }
    return seen;
}

TEST(SystemsDemo, EngineStartLeversFlapsAndGear) {
    std::string output;
    const std::vector<json> lines = run_demo(output);
    ASSERT_FALSE(lines.empty()) << output;

    // Key events, in order, with runs of the same event counted.
    struct Run {
        Key key;
        int times;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    for (const json& line : lines)
        for (const json& k : line.at("key_events")) {
            const Key key{hex_id(k.at("id")), k.at("value").get<u32>()};
            if (!runs.empty() && runs.back().key == key)
                ++runs.back().times;
            else
                runs.push_back({key, 1});
        }
    const std::vector<Run> expected = {
        {{0x10142, 0}, 1},                // pitot heat on
        {{0x101d3, 0}, 1},                // condition lever 1 forward
        {{KEY_STARTER1, 1}, 5},           // engine 1 cranks until it runs
        {{0x101d8, 0}, 1},                // condition lever 2 forward
        {{KEY_STARTER2, 1}, 3},           // engine 2 cranks until it runs
        {{0x100de, 0}, 1},                // flap lever
        {{KEY_POWER_LEVER1, 16383}, 1},   // take-off power
        {{KEY_POWER_LEVER2, 16383}, 1},
        {{0x10022, 0}, 1},                // gear up
        {{KEY_POWER_LEVER1, 8191}, 1},    // approach power
        {{KEY_POWER_LEVER2, 8191}, 1},
        {{0x10022, 0}, 1},                // gear down
    };
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].key, expected[i].key) << i;
        EXPECT_EQ(runs[i].times, expected[i].times) << i;
    }

    // START lit through each start; the condition levers from FUEL OFF
    // through START & FEATHER and MIN to MAX.
    EXPECT_EQ(changes(lines, [](const json& g) { return g.at("OH").at(oh::START_LEGEND).at("value").get<f64>(); }),
              (std::vector<f64>{-1, 0, -1, 0, -1}));
    for (u32 n : {pwr::CONDITION_LEVER1, pwr::CONDITION_LEVER2})
        EXPECT_EQ(changes(lines, [n](const json& g) { return g.at("PWR").at(n).at("value").get<f64>(); }),
                  (std::vector<f64>{0, 1, 2, 3}))
            << n;

    // The left gear's green and red lights: down, in transit up, up, in
    // transit down, down.
    EXPECT_EQ(changes(lines,
                      [](const json& g) {
                          return g.at("GEAR").at(4).at("value").get<f64>() * 10 + g.at("GEAR").at(5).at("value").get<f64>();
                      }),
              (std::vector<f64>{-1, -10, -11, -10, -1}));

    // Both displays end on the flap page at 15 degrees.
    const json& last = lines.back().at("gauges");
    EXPECT_FALSE(last.at("PFCS").at(2).at("shown").get<bool>());
    EXPECT_TRUE(last.at("PFCS").at(10).at("shown").get<bool>());
    EXPECT_NEAR(last.at("PFCS").at(10).at("value").get<f64>(), 150, 0.01);
    EXPECT_NEAR(last.at("FLAP").at(2).at("value").get<f64>(), 150, 0.01);
    EXPECT_EQ(last.at("PWR").at(pwr::FLAP_LEVER).at("value").get<f64>(), 2);
}

}  // namespace
