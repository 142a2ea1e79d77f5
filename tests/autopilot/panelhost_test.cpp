// The autopilot through the panelhost program, as a panel developer sees it:
// the gauges list, and the demo's ALT SEL story producing exactly the key
// events the simulator must receive, in order, with its annunciations and the
// disconnect warning in the trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/autopilot/autopilot_bed.h"

using autopilot_test::Key;
using autopilot_test::key;
using json = nlohmann::json;
using namespace autopilot_test;

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// A file name of this test process's own: ctest runs tests side by side.
std::string temp_file(const std::string& name) {
    return ::testing::TempDir() + "autopilot_" + std::to_string(::getpid()) + "_" + name;
}

Outcome panelhost(const std::string& args) {
    std::string out_file = temp_file("panelhost.out");
    std::string cmd = shell_quote(PANELHOST_PATH) + " " + args + " >" + shell_quote(out_file) + " 2>&1";
    Outcome r;
    r.status = std::system(cmd.c_str());
    std::ifstream in(out_file);
    std::stringstream s;
    s << in.rdbuf();
    r.output = s.str();
    std::remove(out_file.c_str());
    return r;
}

std::vector<json> read_trace(const std::string& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(json::parse(line));
    return lines;
}

u32 hex_id(const json& id) { return static_cast<u32>(std::stoul(id.get<std::string>(), nullptr, 16)); }

// ---------------------------------------------------------------------------

struct AreaRow {
    int x, y, w, h;
    int cursor;
    u32 flags;
    u32 key_event;   // 0: a callback of the module
};

const AreaRow ap1_areas[] = {
    {266, 21, 36, 19, 5, 0x20000000, 0x102f0},   // FD
    {266, 1, 36, 19, 5, 0x20000000, 0x1002c},    // AP
    {198, 1, 36, 18, 5, 0x20000000, 0},          // HDG
    {198, 21, 36, 18, 5, 0x20000000, 0x100bc},   // APPR
    {198, 41, 36, 18, 5, 0x20000000, 0x100c0},   // BC
    {198, 61, 36, 18, 5, 0x20000000, 0x100c1},   // VOR
    {79, 22, 36, 18, 5, 0x20000000, 0},          // VS
    {79, 42, 36, 18, 5, 0x20000000, 0},          // ALT
    {79, 62, 36, 18, 5, 0x20000000, 0},          // ALT SEL
    {0, 44, 9, 38, 2, 0x20200000, 0},            // ALT knob
    {10, 44, 14, 38, 2, 0x20200000, 0},
    {25, 44, 14, 38, 1, 0x20200000, 0},
    {40, 44, 9, 38, 1, 0x20200000, 0},
    {140, 9, 27, 32, 2, 0x20200000, 0},          // NOSE DN
    {140, 42, 27, 32, 1, 0x20200000, 0},         // NOSE UP
};

const AreaRow ap2_areas[] = {
    {0, 47, 14, 37, 2, 0x20200000, 0},   // HDG knob
    {15, 47, 15, 37, 2, 0x20200000, 0},
    {31, 47, 15, 37, 1, 0x20200000, 0},
    {47, 47, 14, 37, 1, 0x20200000, 0},
    {11, 0, 19, 40, 2, 0x20200000, 0x1007e},   // COURSE
    {31, 0, 19, 40, 1, 0x20200000, 0x1007f},
};

void expect_areas(const json& gauge, const AreaRow* rows, std::size_t count) {
    const json& areas = gauge.at("mouse_areas");
    ASSERT_EQ(areas.size(), count) << gauge.at("name");
    for (std::size_t i = 0; i < count; ++i) {
        const json& a = areas[i];
        const AreaRow& r = rows[i];
        SCOPED_TRACE(gauge.at("name").get<std::string>() + " area " + std::to_string(i));
        EXPECT_EQ(a.at("box"), (json{r.x, r.y, r.w, r.h}));
        EXPECT_EQ(a.at("cursor").get<int>(), r.cursor);
        EXPECT_EQ(a.at("flags").get<u32>(), r.flags);
        if (r.key_event != 0) {
            ASSERT_TRUE(a.contains("key_event"));
            EXPECT_EQ(hex_id(a.at("key_event")), r.key_event);
            EXPECT_FALSE(a.value("callback", false));
        } else {
            EXPECT_FALSE(a.contains("key_event"));
            EXPECT_TRUE(a.value("callback", false));
        }
    }
}

TEST(Panelhost, ListsTheAutopilotPanels) {
    Outcome r = panelhost("gauges --json --module " + shell_quote(COCKPIT_MODULE_PATH));
    ASSERT_EQ(r.status, 0) << r.output;
    json list = json::parse(r.output);
    const json& gauges = list.is_object() ? list.at("gauges") : list;
    const json* ap1 = nullptr;
    const json* ap2 = nullptr;
    for (const json& g : gauges) {
        if (g.at("name") == "AP1")
            ap1 = &g;
        if (g.at("name") == "AP2")
            ap2 = &g;
    }
    ASSERT_NE(ap1, nullptr);
    ASSERT_NE(ap2, nullptr);
    EXPECT_EQ(ap1->at("elements").get<int>(), 5);
    EXPECT_EQ(ap1->at("element_kinds"), (json{"static", "icon", "static", "icon", "icon"}));
    EXPECT_TRUE(ap1->at("gauge_callback").get<bool>());
    expect_areas(*ap1, ap1_areas, std::size(ap1_areas));
    EXPECT_EQ(ap2->at("elements").get<int>(), 4);
    EXPECT_EQ(ap2->at("element_kinds"), (json{"static", "icon", "needle", "needle"}));
    EXPECT_FALSE(ap2->at("gauge_callback").get<bool>());
    expect_areas(*ap2, ap2_areas, std::size(ap2_areas));
}

// ---------------------------------------------------------------------------
// The demo: preselect 8500 ft with the knob, ALT SEL, the host climbs at the
// computed vertical speed, levels off into ALT; HDG on and the heading knob;
// then the autopilot disconnects.

TEST(Panelhost, DemoAltSelStory) {
    const std::string scenario = std::string(COCKPIT_SOURCE_DIR) + "/scenarios/demo/30-autopilot.json";
    const std::string trace = temp_file("demo.jsonl");
    std::remove(trace.c_str());
    Outcome r = panelhost("run " + shell_quote(scenario) + " --trace " + shell_quote(trace) + " --module " +
                      shell_quote(COCKPIT_MODULE_PATH));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<json> lines = read_trace(trace);
    std::remove(trace.c_str());
    ASSERT_FALSE(lines.empty());

    std::vector<Key> sent;
    int warnings = 0;
    std::vector<int> vertical_mode;   // the EADI's vertical-mode annunciation, frame by frame
    for (const json& line : lines) {
        for (const json& k : line.at("key_events"))
            sent.push_back({hex_id(k.at("id")), k.at("value").get<u32>()});
        for (const json& s : line.at("sounds"))
            if (s.at("sound") == "ap_warn") {
                ++warnings;
                EXPECT_EQ(s.at("volume").get<int>(), 100);
                EXPECT_EQ(s.at("loop").get<int>(), 0);
            }
        if (line.contains("gauges")) {
            const json& eadi = line.at("gauges").at("EADI");
            int shown = eadi.at(40).at("value").get<int>();
            if (vertical_mode.empty() || vertical_mode.back() != shown)
                vertical_mode.push_back(shown);
        }
    }

    std::vector<Key> expected;
    for (s32 a = 1000; a <= 8000; a += 1000)   // outer right ring, held
        expected.push_back(key(ALT_SET, a));
    for (s32 a = 8100; a <= 8500; a += 100)    // inner right ring, held
        expected.push_back(key(ALT_SET, a));
    expected.push_back(key(ALT_SET, 8500));    // ALT SEL
    expected.push_back(key(ALT_HOLD_ON, 1));
    expected.push_back(key(VS_SET, 1300));     // 80 m/s: 9 ft/min per knot, in hundreds
    expected.push_back(key(HEADING_SET, 90));  // HDG
    expected.push_back(key(HDG_HOLD_ON, 1));
    expected.push_back(key(HEADING_SET, 100));   // heading knob, outer right, held
    expected.push_back(key(HEADING_SET, 110));
    expected.push_back(key(HEADING_SET, 120));
    EXPECT_EQ(sent, expected);

    // Hidden (-1) until the host's hold engages, then ALT SEL (0), then ALT (1).
    EXPECT_EQ(vertical_mode, (std::vector<int>{-1, 0, 1, -1}));
    EXPECT_EQ(warnings, 1);
}

}  // namespace
