// `panelhost gauges`: what the simulator finds in the module.
#include <regex>

#include "tests/e2e/e2e_util.h"

namespace {

using e2e::Scratch;

// The module's registry, in Linkage order.
struct Registered {
    const char* name;
    unsigned size;
    const char* root_bitmap;
    int root_w, root_h;   // the root bitmap's size in pixels
    bool mouse_table;
    bool gauge_callback;
};
const Registered registry[] = {
    {"EFIS3", 218, "0x100", 218, 240, true, true},
    {"GEAR", 107, "0x200", 107, 170, true, true},
    {"CLK", 199, "0x310", 199, 196, true, true},
    {"ND", 307, "0x400", 307, 246, true, true},
    {"PFCS", 223, "0x640", 223, 61, true, true},
    {"FLAP", 223, "0x640", 223, 61, true, false},
    {"EADI", 452, "0x700", 452, 284, true, true},
    {"EHSI", 452, "0x1000", 452, 210, true, true},
    {"AP1", 373, "0x1110", 373, 83, true, true},
    {"AP2", 58, "0x1150", 58, 90, true, false},
    {"SATT", 330, "0x1300", 330, 330, true, false},
    {"GPWS", 26, "0x1450", 26, 52, true, true},
    {"WCOMP", 75, "0x1500", 75, 30, true, false},
    {"OH", 596, "0x1550", 596, 238, true, true},
    {"PWR", 400, "0x1700", 400, 247, true, true},
    {"MOH", 313, "0x1800", 313, 38, true, false},
    {"OHB", 25, "0x1840", 25, 25, true, false},
    {"GPS", 42, "0x1850", 42, 39, true, false},
    {"ANN", 380, "0x1900", 380, 77, true, true},
    {"LDGGS", 107, "0x2200", 107, 130, true, false},
    {"GS1", 144, "0x2240", 144, 6, true, false},
    {"GS2", 40, "0x2260", 40, 15, false, false},
    {"GS3", 64, "0x2280", 64, 15, false, false},
    {"GS4", 59, "0x2300", 59, 14, false, false},
    {"GS5", 89, "0x2320", 89, 44, false, false},
    {"GS6", 75, "0x2340", 75, 15, false, false},
};

TEST(PanelhostGauges, JsonListsTheRegistry) {
    Scratch s;
    auto r = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    auto doc = nlohmann::json::parse(r.out);
    const auto& gauges = doc["gauges"];
    ASSERT_EQ(gauges.size(), std::size(registry));
    for (std::size_t i = 0; i < std::size(registry); ++i) {
        const auto& g = gauges[i];
        const auto& want = registry[i];
        EXPECT_EQ(g["name"], want.name) << "gauge " << i + 1;
        EXPECT_EQ(g["size"], want.size) << want.name;
        EXPECT_EQ(g["root_bitmap"], want.root_bitmap) << want.name;
        EXPECT_EQ(g["root_size"], nlohmann::json({want.root_w, want.root_h})) << want.name;
        EXPECT_EQ(g["mouse_table"], want.mouse_table) << want.name;
        EXPECT_EQ(g["gauge_callback"], want.gauge_callback) << want.name;
        ASSERT_GE(g["elements"].get<int>(), 1) << want.name;
        EXPECT_EQ(g["element_kinds"][0], "static") << want.name << ": every root is a static image";
        if (!want.mouse_table) {
            EXPECT_TRUE(g["mouse_areas"].empty()) << want.name;
        }
    }
}

TEST(PanelhostGauges, TableNamesEveryGauge) {
    Scratch s;
    auto r = e2e::panelhost({"gauges"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& g : registry)
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\\b" + std::string(g.name) + "\\b"))) << g.name;
}

// Every command answers --help (and the list picks up commands added later).
TEST(PanelhostHelp, EveryCommandAnswersHelp) {
    Scratch s;
    auto top = e2e::panelhost({"--help"}, s);
    ASSERT_EQ(top.code, 0);
    std::regex command_line("^  ([a-z][a-z0-9-]*) ");
    std::vector<std::string> names;
    std::istringstream in(top.out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, command_line))
            names.push_back(m[1]);
    }
    for (const char* must : {"gauges", "run", "vars"})
        EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must;
    for (const auto& name : names) {
        auto r = e2e::panelhost({name, "--help"}, s);
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_NE(r.out.find("usage: panelhost " + name), std::string::npos) << name << ": " << r.out;
    }
    auto bad = e2e::panelhost({"fly"}, s);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("unknown command 'fly'"), std::string::npos);
}

TEST(PanelhostVars, CatalogueSaysHowEachValueIsCarried) {
    Scratch s;
    auto r = e2e::panelhost({"vars", "--json"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> carry;
    auto doc = nlohmann::json::parse(r.out);
    for (const auto& v : doc["vars"])
        carry[v["id"].get<std::string>()] = v["carry"].get<std::string>();
    struct Case {
        const char* id;
        const char* carry;
    } cases[] = {{"0x2f", "text"}, {"0x347", "text"}, {"0x2e", "bits"}, {"0x18", "bits"},
                 {"0x49", "number"}, {"0x14d", "number"}, {"0xa", "number"}};
    for (const auto& c : cases)
        EXPECT_EQ(carry[c.id], c.carry) << c.id;
}

}  // namespace
