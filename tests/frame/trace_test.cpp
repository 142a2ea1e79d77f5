// The trace's encoding: every line must stay valid JSON whatever the module
// answers, and read back to what the module said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "panelhost/core/trace.h"

namespace {

using panelhost::ElementResult;
namespace trace = panelhost::trace;

TEST(TraceNumbers, NonFiniteValuesBecomeStringsAndReadBack) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* json;
    } cases[] = {
        {std::nan(""), "\"NaN\""}, {inf, "\"Infinity\""}, {-inf, "\"-Infinity\""}, {-1.0, "-1.0"},
        {152.4, "152.4"},          {0.0, "0.0"},          {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        std::string text = trace::line(trace::number(c.v));
        EXPECT_EQ(text, c.json);
        double back = 0;
        ASSERT_TRUE(trace::read_number(nlohmann::json::parse(text), &back)) << text;
        if (std::isnan(c.v))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, c.v);
    }
    double out;
    EXPECT_FALSE(trace::read_number(nlohmann::json("nan"), &out));
    EXPECT_FALSE(trace::read_number(nlohmann::json::object(), &out));
}

TEST(TraceElements, EachKindCarriesItsOwnFields) {
    struct Case {
        u32 kind;
        std::vector<std::string> keys;
    } cases[] = {
        {ELEMENT_STATIC, {"n", "kind", "shown"}},
        {ELEMENT_NEEDLE, {"n", "kind", "shown", "value"}},
        {ELEMENT_STRING, {"n", "kind", "shown", "text", "color", "value"}},
        {ELEMENT_SLIDER, {"n", "kind", "shown", "x", "y"}},
        {ELEMENT_ICON, {"n", "kind", "shown", "value"}},
        {ELEMENT_MOVING, {"n", "kind", "shown", "x", "y"}},
        {ELEMENT_SPRITE, {"n", "kind", "shown", "x", "y", "rotation"}},
    };
    for (const auto& c : cases) {
        ElementResult r;
        r.n = 3;
        r.kind = c.kind;
        r.value = r.x = r.y = r.rotation = std::nan("");
        auto j = nlohmann::json::parse(trace::line(trace::element(r)));
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        auto expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << trace::kind_name(c.kind);
        EXPECT_EQ(j["kind"], trace::kind_name(c.kind));
    }
}

TEST(TraceElements, StringsKeepEveryByteAndColoursReadAsBGR) {
    ElementResult r;
    r.kind = ELEMENT_STRING;
    r.text = std::string("12\xB0 \xFF", 5);   // a degree sign and a stray high byte
    r.color = 0x0000FA;
    auto j = nlohmann::json::parse(trace::line(trace::element(r)));
    EXPECT_EQ(j["text"], "12\u00B0 \u00FF");
    EXPECT_EQ(j["color"], "0x000000FA");
    EXPECT_EQ(trace::colour(0xe6b40f), "0x00E6B40F");
}

TEST(TraceEvents, KeyEventsAreHexIdsWithUnsignedValues) {
    panelhost::FrameResult f;
    f.frame = 2;
    f.clock_ms = 4294967295u;
    f.key_events = {{0x10110, 1}, {0x101f4, 0xFFFFFC7Cu}};
    f.sounds = {{"pullup", 85, 0, "started"}};
    auto j = nlohmann::json::parse(trace::line(trace::frame(f)));
    EXPECT_EQ(j["clock_ms"], 4294967295u);
    EXPECT_EQ(j["key_events"][0]["id"], "0x10110");
    EXPECT_EQ(j["key_events"][1]["value"], 4294966396u);
    EXPECT_EQ(j["sounds"][0]["sound"], "pullup");
    EXPECT_EQ(j["sounds"][0]["volume"], 85);
    // The line reads in the documented order.
    std::vector<std::string> order;
    auto ordered = trace::Json::parse(trace::line(trace::frame(f)));
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "clock_ms", "gauges", "key_events", "sounds"}));
}

}  // namespace
