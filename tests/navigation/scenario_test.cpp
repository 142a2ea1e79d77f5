// The navigation demo through the panelhost program, as a panel developer
// sees it: during the turn the EHSI rose and the ND heading follow the
// heading; the GPS switch sends its toggle, and once the simulator answers
// the EHSI changes source in the same frame, the ND's deviation bar a frame
// later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/navigation/nav_fixture.h"

using json = nlohmann::json;
using namespace nav_test;

namespace {

std::string temp_file(const std::string& name) {
    return ::testing::TempDir() + "navigation_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<json> run_scenario(const std::string& scenario) {
    const std::string trace = temp_file("trace.jsonl");
    const std::string out = temp_file("out.txt");
    const std::string cmd = std::string("'") + PANELHOST_PATH + "' run '" + scenario + "' --trace '" + trace +
                            "' >'" + out + "' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream o(out);
    std::stringstream s;
    s << o.rdbuf();
    EXPECT_EQ(status, 0) << s.str();
    std::vector<json> lines;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(json::parse(line));
    std::remove(trace.c_str());
    std::remove(out.c_str());
    return lines;
}

struct FrameRow {
    int frame;
    double ehsi_rose;
    const char* nd_heading;
    bool ehsi_gps_bar;
    const char* ehsi_id;
    const char* ehsi_distance;
    bool nd_filled_bar, nd_gps_bar;
    const char* nd_waypoint;
    double lever;
};

const FrameRow story[] = {
    {1, 270, "090", false, " IKLO", "12.4", false, false, "-----", 0},   // the ND decides in its first frame
    {2, 270, "090", false, " IKLO", "12.4", true, false, "-----", 0},
    {3, 260, "100", false, " IKLO", "12.4", true, false, "-----", 0},    // turning right
    {5, 250, "110", false, " IKLO", "12.4", true, false, "-----", 0},
    {7, 240, "120", false, " IKLO", "12.4", true, false, "-----", 0},    // on the selected heading
    {9, 240, "120", true, "ALPHA", "25.0", true, false, "ALPHA", 1},     // GPS selected
    {10, 240, "120", true, "ALPHA", "25.0", false, true, "ALPHA", 1},    // the ND's bar a frame later
    {12, 240, "120", false, " IKLO", "12.4", false, true, "-----", 0},   // back to NAV
    {13, 240, "120", false, " IKLO", "12.4", true, false, "-----", 0},
};

TEST(NavigationDemo, TurnThenSourceSwitchAndBack) {
    const auto lines = run_scenario(std::string(COCKPIT_SOURCE_DIR) + "/scenarios/demo/40-navigation.json");
    std::vector<json> frames, clicks;
    for (const auto& l : lines)
        (l.contains("frame") ? frames : clicks).push_back(l);
    ASSERT_EQ(frames.size(), 13u);
    ASSERT_EQ(clicks.size(), 2u);
    for (const auto& c : clicks) {
        ASSERT_EQ(c["key_events"].size(), 1u);
        EXPECT_EQ(c["key_events"][0]["id"], "0x10347");
    }
    for (const auto& r : story) {
        const json& f = frames[r.frame - 1];
        const json& ehsi = f["gauges"]["EHSI"];
        const json& nd = f["gauges"]["ND"];
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(ehsi[ehsi::ROSE]["value"], r.ehsi_rose);
        EXPECT_EQ(nd[nd::HEADING_TEXT]["text"], r.nd_heading);
        EXPECT_EQ(ehsi[ehsi::GPS_BAR]["shown"], r.ehsi_gps_bar);
        EXPECT_EQ(ehsi[ehsi::NAV_BAR]["shown"], !r.ehsi_gps_bar);
        EXPECT_EQ(ehsi[ehsi::STATION_ID]["text"], r.ehsi_id);
        EXPECT_EQ(ehsi[ehsi::DISTANCE]["text"], r.ehsi_distance);
        EXPECT_EQ(nd[nd::NAV_BAR_FILLED]["shown"], r.nd_filled_bar);
        EXPECT_EQ(nd[nd::GPS_BAR]["shown"], r.nd_gps_bar);
        EXPECT_EQ(nd[nd::WAYPOINT_ID]["text"], r.nd_waypoint);
        EXPECT_EQ(f["gauges"]["GPS"][gps::LEVER]["value"], r.lever);
    }
}

}  // namespace
