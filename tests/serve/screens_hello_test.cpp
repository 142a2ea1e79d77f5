// The screens a viewer is greeted with (/screen/NAME): the page places each
// gauge of a screen at its place and size times its scale, so a gauge given
// no scale, or one that runs off its screen, would be missing or cut on the
// pilot's second monitor.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;
using json = nlohmann::json;

namespace {

// The hello a new viewer of the whole cockpit is sent.
json hello_of_the_whole_cockpit() {
    testbed::TestBed bed;   // all 26 gauges
    std::vector<json> said;
    Driver driver{bed.host(), {}, [&](ViewerId, const std::string& t) { said.push_back(json::parse(t)); }};
    Pictures pictures{bed.host(), [&](ViewerId, std::shared_ptr<const std::string> m, bool picture) {
                          if (!picture)
                              said.push_back(json::parse(*m));
                      }};
    Scenario setup;
    Recording recording{setup};
    Site site{bed.host(), {}, driver, pictures, recording};
    site.answer_with([&](ViewerId, const std::string& t) { said.push_back(json::parse(t)); },
                     [](const std::string&) {});
    site.needs_picture(1);
    for (const json& j : said)
        if (j.value("type", "") == "hello")
            return j;
    return {};
}

}  // namespace

TEST(ScreensHello, EveryGaugeOfEveryScreenIsDrawnAtItsSizeTimesItsScaleInsideTheScreen) {
    const json hello = hello_of_the_whole_cockpit();
    ASSERT_TRUE(hello.contains("screens")) << hello.dump().substr(0, 400);
    std::map<std::string, std::pair<int, int>> size;   // each gauge's own size, from the cockpit's places
    for (const json& g : hello["gauges"])
        size[g["name"]] = {g["w"], g["h"]};
    ASSERT_EQ(size.size(), 26u);
    ASSERT_FALSE(hello["screens"].empty());
    for (const json& screen : hello["screens"]) {
        const std::string name = screen["name"];
        ASSERT_FALSE(screen["gauges"].empty()) << name;
        for (const json& g : screen["gauges"]) {
            SCOPED_TRACE(name + ": " + g["name"].get<std::string>());
            ASSERT_TRUE(size.count(g["name"]));
            const int scale = g["scale"], x = g["x"], y = g["y"];
            const auto [w, h] = size[g["name"]];
            EXPECT_GE(scale, 1) << "a gauge drawn 0 times its size is not there";
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + w * scale, screen["width"].get<int>());
            EXPECT_LE(y + h * scale, screen["height"].get<int>());
        }
    }
}
