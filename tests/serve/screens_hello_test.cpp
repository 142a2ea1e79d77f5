// The screens a viewer is greeted with (/screen/NAME): the page shows each
// screen's painted panel and places each gauge of the screen at its place
// and size times its scale, so a broken panel picture, a gauge given no
// scale or one that runs off its screen would be missing or cut on the
// pilot's second monitor.
#include <gtest/gtest.h>

#include <cstdint>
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
    Pictures pictures{bed.host(), [&](std::vector<Delivery> batch) {
                          for (const auto& d : batch)
                              if (!d.picture)
                                  said.push_back(json::parse(*d.data));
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

// The bytes of base64 text (padded, as a data: address carries them).
std::string from_base64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        if (c == '=')
            break;
        bits = bits << 6 | std::uint32_t(digits.find(c));
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += char(bits >> held & 0xFF);
        }
    }
    return out;
}

std::uint32_t big_endian(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

}  // namespace

// Each screen's painted panel, by day and at night, is a PNG picture of the
// screen's size carried in a data: address; its whole length decodes (a
// PNG ends in its IEND chunk).
TEST(ScreensHello, EachScreensPanelIsAPictureOfTheScreensSize) {
    const json hello = hello_of_the_whole_cockpit();
    ASSERT_FALSE(hello["screens"].empty());
    const std::string prefix = "data:image/png;base64,";
    for (const json& screen : hello["screens"])
        for (const char* light : {"day", "night"}) {
            SCOPED_TRACE(screen["name"].get<std::string>() + " by " + light);
            const std::string address = screen["panel"][light];
            ASSERT_EQ(address.rfind(prefix, 0), 0u);
            const std::string png = from_base64(address.substr(prefix.size()));
            ASSERT_GT(png.size(), 33u);
            EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
            EXPECT_EQ(png.substr(12, 4), "IHDR");
            EXPECT_EQ(big_endian(png, 16), screen["width"].get<std::uint32_t>());
            EXPECT_EQ(big_endian(png, 20), screen["height"].get<std::uint32_t>());
            EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
        }
}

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
