// The key-event table: what each kind of row sends for an event, given the
// state the cockpit's variables show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/host.h"
#include "panelhost/flight/commands.h"
#include "tests/docs/documented_table.h"

namespace {

namespace fl = panelhost::flight;

struct Case {
    const char* what;
    std::uint32_t key, value;
    std::vector<std::pair<std::uint32_t, double>> vars;   // the state before
    std::vector<fl::Command> expected;
};

TEST(Commands, EachKindOfRowSendsWhatTheStateAsksFor) {
    const Case cases[] = {
        {"heading bug", 0x101fa, 330, {}, {{"ap/heading-target-deg", 330}}},
        {"descent keeps its sign", 0x101f4, 0xFFFFF830u, {}, {{"ap/vs-target-fpm", -2000}}},
        {"AP on: vertical loops and wings level", 0x1002c, 0, {{0x67, 0}},
         {{"ap/pitch-hold", 1}, {"ap/roll-hold", 1}}},
        {"AP off also releases HDG, NAV and APP", 0x1002c, 0, {{0x67, 1}},
         {{"ap/pitch-hold", 0}, {"ap/roll-hold", 0}, {"ap/heading-hold", 0}, {"ap/nav-hold", 0}, {"ap/app-hold", 0}}},
        {"APP armed", 0x100bc, 0, {{0x70, 0}}, {{"ap/app-hold", 1}}},
        {"APP off", 0x100bc, 0, {{0x70, 1}}, {{"ap/app-hold", 0}}},
        {"NAV armed", 0x100c1, 0, {{0x69, 0}}, {{"ap/nav-hold", 1}}},
        {"course up", 0x1007f, 0, {{0x2d, 269}}, {{"ap/nav-course-deg", 270}}},
        {"course up through north", 0x1007f, 0, {{0x2d, 359}}, {{"ap/nav-course-deg", 0}}},
        {"course down through north", 0x1007e, 0, {{0x2d, 0}}, {{"ap/nav-course-deg", 359}}},
        {"director on alone", 0x102f0, 0, {{0x318, 0}}, {{"ap/fd", 1}}},
        {"director off", 0x102f0, 0, {{0x318, 1}}, {{"ap/fd", 0}}},
        {"gear down from up", 0x10022, 0, {{0x14b, 0}}, {{"gear/gear-cmd-norm", 1}}},
        {"gear up from down", 0x10022, 0, {{0x14b, 1}}, {{"gear/gear-cmd-norm", 0}}},
        {"flaps 10 -> 15", 0x100df, 0, {{0x148, 10 * 16384.0 / 35}}, {{"fcs/flap-cmd-norm", 15}}},
        {"flaps 15 -> 35", 0x100df, 0, {{0x148, 15 * 16384.0 / 35}}, {{"fcs/flap-cmd-norm", 35}}},
        {"flaps stop at 35", 0x100df, 0, {{0x148, 16384}}, {{"fcs/flap-cmd-norm", 35}}},
        {"flaps up from 5", 0x100de, 0, {{0x148, 5 * 16384.0 / 35}}, {{"fcs/flap-cmd-norm", 0}}},
        {"flaps stop at 0", 0x100de, 0, {{0x148, 0}}, {{"fcs/flap-cmd-norm", 0}}},
        {"full power", 0x1011d, 16383, {}, {{"fcs/throttle-cmd-norm[1]", 1}}},
        {"engine 1's start turns engine 1", 0x1018c, 1, {}, {{"propulsion/active_engine", 0}, {"propulsion/starter_cmd", 1}}},
        {"engine 2's start turns engine 2", 0x10192, 1, {}, {{"propulsion/active_engine", 1}, {"propulsion/starter_cmd", 1}}},
        {"engine 1's fuel goes to engine 1 alone, its propeller out of feather", 0x101bf, 0, {},
         {{"fcs/mixture-cmd-norm[0]", 1}, {"propulsion/active_engine", 0}, {"propulsion/cutoff_cmd", 0},
          {"fcs/feather-cmd-norm[0]", 0}}},
        {"engine 2's fuel off stops engine 2 alone and feathers its propeller", 0x101c8, 0, {},
         {{"fcs/mixture-cmd-norm[1]", 0}, {"propulsion/active_engine", 1}, {"propulsion/cutoff_cmd", 1},
          {"fcs/feather-cmd-norm[1]", 1}}},
        {"engine 2's fuel goes to engine 2 alone, its propeller out of feather", 0x101c4, 0, {},
         {{"fcs/mixture-cmd-norm[1]", 1}, {"propulsion/active_engine", 1}, {"propulsion/cutoff_cmd", 0},
          {"fcs/feather-cmd-norm[1]", 0}}},
        {"engine 1's fuel off stops engine 1 alone and feathers its propeller", 0x101c3, 0, {},
         {{"fcs/mixture-cmd-norm[0]", 0}, {"propulsion/active_engine", 0}, {"propulsion/cutoff_cmd", 1},
          {"fcs/feather-cmd-norm[0]", 1}}},
        {"pitch wheel up from -500", 0x10166, 1, {{0x78, -500}}, {{"ap/vs-target-fpm", -400}}},
        {"pitch wheel at its stop", 0x10167, 1, {{0x78, -6000}}, {{"ap/vs-target-fpm", -6000}}},
        {"ALT SEL far below: climb", 0x10110, 1, {{0x6d, 9000}, {0x4a, 8000}},
         {{"ap/vs-target-fpm", 1000}, {"ap/alt-hold", 1}}},
        {"ALT SEL far above: descend", 0x10110, 1, {{0x6d, 5000}, {0x4a, 8000}},
         {{"ap/vs-target-fpm", -1000}, {"ap/alt-hold", 1}}},
        {"ALT at the altitude: hold", 0x10110, 1, {{0x6d, 8000}, {0x4a, 8010}}, {{"ap/alt-hold", 1}}},
        {"a vertical speed set stays", 0x10110, 1, {{0x6d, 9000}, {0x4a, 8000}, {0x78, 1500}}, {{"ap/alt-hold", 1}}},
        {"baro standard: 16ths of hPa", 0x101f8, 16212, {}, {{"korvanel/baro-hpa", 1013.25}}},
        {"baro up a hectopascal", 0x1015b, 0, {{0x4b, 1013.25}}, {{"korvanel/baro-hpa", 1014.25}}},
        {"baro down a hectopascal", 0x1015c, 0, {{0x4b, 1013.25}}, {{"korvanel/baro-hpa", 1012.25}}},
        {"baro at its low stop", 0x1015c, 0, {{0x4b, 940}}, {{"korvanel/baro-hpa", 940}}},
        {"back course is dropped", 0x100c0, 1, {}, {}},
    };
    for (const Case& c : cases) {
        panelhost::Variables vars;
        for (auto [id, v] : c.vars)
            vars.set_number(id, v);
        std::string name;
        bool known = false;
        auto got = fl::commands_for({c.key, c.value}, vars, name, known);
        EXPECT_TRUE(known) << c.what;
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].property, c.expected[i].property) << c.what;
            EXPECT_NEAR(got[i].value, c.expected[i].value, 1e-9) << c.what;
        }
    }
}

TEST(Commands, AnEventNoRowKnowsIsNamedByItsId) {
    panelhost::Variables vars;
    std::string name;
    bool known = true;
    EXPECT_TRUE(fl::commands_for({0x10142, 1}, vars, name, known).empty());
    EXPECT_FALSE(known);
    EXPECT_EQ(name, "0x10142");
}

}  // namespace

namespace {

namespace fl = panelhost::flight;

// docs/closed-loop.md's key-event table and its radios table are the contract
// users read: each must name the same events and properties, in the same
// order, as the tables the closed loop runs on (panelhost/flight/commands.cpp).
TEST(Commands, TheDocumentedTablesAreTheClosedLoopsTables) {
    std::vector<std::vector<std::string>> documented, code;
    for (const auto& cells :
         docs::documented_table("docs/closed-loop.md", "| Key event | Name | JSBSim property | Value | Note |"))
        documented.push_back({cells.at(0), cells.at(1), cells.at(2)});
    ASSERT_FALSE(documented.empty()) << "docs/closed-loop.md: no table headed | Key event | Name | JSBSim property |";
    for (const auto& r : fl::command_rows())
        code.push_back({panelhost::var_id_string(r.key), r.name, *r.property != '\0' ? r.property : "—"});
    EXPECT_EQ(documented, code);

    std::vector<std::string> documented_radios, code_radios;
    for (const auto& cells : docs::documented_table("docs/closed-loop.md", "| JSBSim property | Value | Note |"))
        documented_radios.push_back(cells.at(0));
    for (const auto& r : fl::radio_rows())
        code_radios.push_back(r.property);
    EXPECT_EQ(documented_radios, code_radios);
}

}  // namespace
