// The trace's encoding: every line must stay valid JSON whatever the module
// answers, and read back to what the module said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "panelhost/core/trace.h"

namespace {

using panelhost::ElementResult;
namespace trace = panelhost::trace;
using Json = nlohmann::ordered_json;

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
        std::string text;
        trace::append_number(text, c.v);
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

// The trace is written directly, not through a JSON library, yet reads byte
// for byte as the library prints: the shortest form that reads back, ".0" on
// whole numbers, exponents past 1e15 and below 1e-4, and a sign on zero.
TEST(TraceNumbers, WrittenAsTheJsonLibraryPrintsThem) {
    const double numbers[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 152.4, 1e15, 1e16, 123456789012345678.0, 1e21, 1e22, 1e-4,
        1e-5, 1e-7, 0.00012345, 1e300, -1e300, 1e-300, 5e-324, 2.2250738585072014e-308, 2.2250738585072009e-308,
        1.7976931348623157e308, 4294967295.0, 4294967296.0, -2147483648.0, 9007199254740993.0, 0.30000000000000004,
        29.92, 1013.25, 6000.000000001, 123.456e-10, 2.5e-3,
    };
    for (double v : numbers) {
        std::string mine;
        trace::append_number(mine, v);
        EXPECT_EQ(mine, Json(v).dump()) << v;
    }
    // And a sweep of bit patterns across the whole range.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        std::string mine;
        trace::append_number(mine, v);
        ASSERT_EQ(mine, Json(v).dump()) << std::hexfloat << v;
    }
    // Whole numbers are written without the library's digit search: every
    // size up to where it turns to an exponent, either side of that edge and
    // of 2^53, and the values next to them.
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (int digits = 1; digits <= 18; ++digits) {
        const double size = std::pow(10.0, digits - 1);
        for (int i = 0; i < 2000; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            const double whole = std::floor(size * (1.0 + 9.0 * double(seed >> 11) / 9007199254740992.0));
            for (double v : {whole, -whole, std::nextafter(whole, 0.0), std::nextafter(whole, 2 * whole)}) {
                std::string mine;
                trace::append_number(mine, v);
                ASSERT_EQ(mine, Json(v).dump()) << std::hexfloat << v;
            }
        }
    }
    for (double v : {999999999999999.0, 1e15 - 0.5, 1e15 + 1, 9007199254740992.0, 9007199254740994.0,
                     -999999999999999.0, -1e15, 4503599627370496.5}) {
        std::string mine;
        trace::append_number(mine, v);
        EXPECT_EQ(mine, Json(v).dump()) << std::hexfloat << v;
    }
}

// Texts: module texts are Latin-1 written as UTF-8; other strings are written
// as the library writes them, control characters, quotes and broken UTF-8
// alike.
TEST(TraceTexts, EscapedAsTheJsonLibraryEscapesThem) {
    std::string every_byte;
    for (int c = 1; c < 256; ++c)
        every_byte += static_cast<char>(c);
    const std::string texts[] = {
        "",          "KORVA",         "a\"b\\c/",      "\b\f\n\r\t",       std::string("\x01\x1f\x7f", 3),
        "12\xC2\xB0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\xAF",          "\xED\xA0\x80",
        "\xFF\xFE",   "ab\xC2",         "\xE2\x82",         "\xF4\x90\x80\x80", every_byte,
    };
    auto library = [](const std::string& s) {
        return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    for (const auto& t : texts) {
        std::string mine;
        trace::append_string(mine, t);
        EXPECT_EQ(mine, library(t)) << t;
        // The same bytes as a string element's text: each one a Latin-1 letter.
        panelhost::ElementResult r;
        r.kind = ELEMENT_STRING;
        r.text = t;
        std::string line;
        trace::append_element(line, r);
        std::string latin1;
        for (unsigned char c : t)
            latin1 += c < 0x80 ? std::string(1, char(c)) : std::string{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        EXPECT_NE(line.find("\"text\":" + library(latin1) + ","), std::string::npos) << line;
    }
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
        std::string line;
        trace::append_element(line, r);
        auto j = nlohmann::json::parse(line);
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
    std::string line;
    trace::append_element(line, r);
    auto j = nlohmann::json::parse(line);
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
    std::string line;
    trace::frame_line(line, f);
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["clock_ms"], 4294967295u);
    EXPECT_EQ(j["key_events"][0]["id"], "0x10110");
    EXPECT_EQ(j["key_events"][1]["value"], 4294966396u);
    EXPECT_EQ(j["sounds"][0]["sound"], "pullup");
    EXPECT_EQ(j["sounds"][0]["volume"], 85);
    // The line reads in the documented order.
    std::vector<std::string> order;
    auto ordered = nlohmann::ordered_json::parse(line);
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"frame", "clock_ms", "gauges", "key_events", "sounds"}));
}

// Lines are written over the last line's memory: a line after a longer or a
// shorter one reads exactly as one written into a new string.
TEST(TraceEvents, AReusedLineHoldsNothingOfTheLastOne) {
    auto frame = [](u32 n, std::size_t elements, const std::string& text) {
        panelhost::FrameResult f;
        f.frame = n;
        f.gauges = {{"EICAS", std::vector<ElementResult>(elements)}};
        for (std::size_t i = 0; i < elements; ++i) {
            f.gauges[0].elements[i].n = static_cast<u32>(i);
            f.gauges[0].elements[i].kind = ELEMENT_STRING;
            f.gauges[0].elements[i].text = text;
        }
        return f;
    };
    const panelhost::FrameResult frames[] = {
        frame(1, 400, std::string(60, '\x01')), frame(2, 1, "A"), frame(3, 0, ""),
        frame(4, 2000, "12\xB0"),               frame(5, 3, "\"q\""),
    };
    std::string reused;
    for (const auto& f : frames) {
        trace::frame_line(reused, f);
        std::string fresh;
        trace::frame_line(fresh, f);
        ASSERT_EQ(reused, fresh) << "frame " << f.frame;
        EXPECT_TRUE(nlohmann::json::accept(reused)) << "frame " << f.frame;
        panelhost::ClickResult r;
        panelhost::Click step;
        step.gauge = "EICAS";
        trace::click_line(reused, step, r);
        std::string fresh_click;
        trace::click_line(fresh_click, step, r);
        ASSERT_EQ(reused, fresh_click);
    }
}

// A gauge installed twice is one key of the gauges object: where it was
// first installed, with the elements of its last update.
TEST(TraceEvents, AGaugeInstalledTwiceIsWrittenOnce) {
    panelhost::FrameResult f;
    f.frame = 1;
    f.gauges = {{"GPWS", {ElementResult{}}}, {"EADI", {}}, {"GPWS", {ElementResult{}, ElementResult{}}}};
    f.gauges[2].elements[1].n = 1;
    std::string line;
    trace::frame_line(line, f);
    EXPECT_NE(line.find(R"("gauges":{"GPWS":[{"n":0,"kind":"static","shown":true},)"
                        R"({"n":1,"kind":"static","shown":true}],"EADI":[]},)"),
              std::string::npos)
        << line;
}

// A trace of some gauges: their elements alone, in the order installed, a
// gauge installed twice still once with its last elements; the key events
// and sounds of the whole cockpit all the same.
TEST(TraceEvents, SomeGaugesTraceTheirElementsAloneAndEverySound) {
    panelhost::FrameResult f;
    f.frame = 7;
    f.gauges = {{"GPWS", {ElementResult{}}}, {"EADI", {ElementResult{}}}, {"EHSI", {}},
                {"GPWS", {ElementResult{}, ElementResult{}}}};
    f.key_events = {{0x1002c, 0}};
    f.sounds = {{"ap_warn", 0, 0, "started"}};
    struct Case {
        std::vector<std::string> only;
        std::vector<std::string> written;
        std::size_t gpws_elements;
    };
    const Case cases[] = {
        {{"EADI"}, {"EADI"}, 0},
        {{"EHSI", "GPWS"}, {"GPWS", "EHSI"}, 2},
        {{"ND"}, {}, 0},   // not installed: nothing of it
    };
    for (const Case& c : cases) {
        std::string line;
        trace::frame_line(line, f, &c.only);
        auto j = nlohmann::ordered_json::parse(line);
        std::vector<std::string> written;
        for (auto it = j["gauges"].begin(); it != j["gauges"].end(); ++it)
            written.push_back(it.key());
        EXPECT_EQ(written, c.written) << line;
        if (c.gpws_elements > 0) {
            EXPECT_EQ(j["gauges"]["GPWS"].size(), c.gpws_elements) << line;
        }
        EXPECT_EQ(j["key_events"][0]["id"], "0x1002c") << line;
        EXPECT_EQ(j["sounds"][0]["sound"], "ap_warn") << line;
    }
}

}  // namespace
