// The autopilot's vertical modes: every way into and out of NONE, ALT and
// ALT SEL, with the key events the host receives, in order.
#include <cmath>
#include <optional>

#include "tests/autopilot/autopilot_bed.h"

using namespace autopilot_test;

namespace {

// A target the case must leave alone unless it says otherwise.
constexpr f64 UNTOUCHED = 777.0;
constexpr f64 PRESELECT = 12000.0;

// ---------------------------------------------------------------------------
// Buttons

struct PressCase {
    const char* name;
    Mode from;
    int area;
    HostAutopilot host;
    Mode to;
    std::vector<Key> keys;
    std::optional<f64> vs_target = std::nullopt;   // expected after the press, when it changes
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

const PressCase press_cases[] = {
    {"alt_sel_from_none", none(), AREA_ALT_SEL, {}, alt_sel(1), {key(ALT_SET, 12000), key(ALT_HOLD_ON, 1)}},
    {"alt_sel_from_none_keeps_no_old_vs_mode", none(2), AREA_ALT_SEL, {}, alt_sel(1),
     {key(ALT_SET, 12000), key(ALT_HOLD_ON, 1)}},
    {"alt_sel_from_alt", alt(), AREA_ALT_SEL, {}, alt_sel(1),
     {key(ALT_SET, 12000), key(ALT_HOLD_OFF, 1), key(ALT_HOLD_ON, 1)}},
    {"alt_sel_from_alt_with_pilot_vs", alt(2), AREA_ALT_SEL, {}, alt_sel(1),
     {key(ALT_SET, 12000), key(ALT_HOLD_OFF, 1), key(ALT_HOLD_ON, 1)}},
    {"alt_sel_off", alt_sel(1), AREA_ALT_SEL, {}, none(0), {key(ALT_HOLD_OFF, 1)}},
    {"alt_sel_off_with_pilot_vs", alt_sel(2), AREA_ALT_SEL, {}, none(0), {key(ALT_HOLD_OFF, 1)}},
    {"alt_from_none_holds_current_altitude", none(), AREA_ALT, {.altitude = 8000.9}, alt(0),
     {key(ALT_HOLD_ON, 1), key(ALT_SET, 8000)}},
    {"alt_below_sea_level_is_twos_complement", none(), AREA_ALT, {.altitude = -120.9}, alt(0),
     {key(ALT_HOLD_ON, 1), key(ALT_SET, -120)}},
    {"alt_from_alt_sel", alt_sel(1), AREA_ALT, {.altitude = 9500}, alt(1), {key(ALT_SET, 9500)}},
    {"alt_from_alt_sel_keeps_pilot_vs", alt_sel(2), AREA_ALT, {.altitude = 9500}, alt(2), {key(ALT_SET, 9500)}},
    {"alt_off_gives_host_the_preselect", alt(), AREA_ALT, {}, none(0), {key(ALT_HOLD_OFF, 1), key(ALT_SET, 12000)}},
    {"vs_takes_pilot_vs", alt_sel(1), AREA_VS, {.vs = -700}, alt_sel(2), {}, -700.0},
    {"vs_gives_back_computed_vs", alt_sel(2), AREA_VS, {.vs = 1500}, alt_sel(1), {}, 1500.0},
    {"vs_in_none_does_nothing", none(), AREA_VS, {.vs = 1500}, none(), {}, UNTOUCHED},
    {"vs_in_alt_does_nothing", alt(), AREA_VS, {.vs = 1500}, alt(), {}, UNTOUCHED},
    {"vs_in_alt_with_pilot_vs_does_nothing", alt(2), AREA_VS, {.vs = 1500}, alt(2), {}, UNTOUCHED},
    {"vs_in_alt_sel_without_vs_mode_does_nothing", alt_sel(0), AREA_VS, {.vs = 1500}, alt_sel(0), {}, UNTOUCHED},
    {"nose_dn_with_pilot_vs", alt_sel(2), AREA_NOSE_DN, {}, alt_sel(2), {key(NOSE_DN, 1)}},
    {"nose_up_with_pilot_vs", alt_sel(2), AREA_NOSE_UP, {}, alt_sel(2), {key(NOSE_UP, 1)}},
    {"nose_dn_in_alt_with_pilot_vs", alt(2), AREA_NOSE_DN, {}, alt(2), {key(NOSE_DN, 1)}},
    {"nose_up_in_none_with_pilot_vs", none(2), AREA_NOSE_UP, {}, none(2), {key(NOSE_UP, 1)}},
    {"nose_dn_with_computed_vs_does_nothing", alt_sel(1), AREA_NOSE_DN, {}, alt_sel(1), {}},
    {"nose_up_with_computed_vs_does_nothing", alt_sel(1), AREA_NOSE_UP, {}, alt_sel(1), {}},
    {"nose_up_in_none_does_nothing", none(), AREA_NOSE_UP, {}, none(), {}},
};

class Press : public ::testing::TestWithParam<PressCase> {};

TEST_P(Press, ChangesModeAndSendsKeysInOrder) {
    const PressCase& c = GetParam();
    AutopilotBed bed;
    bed.host(c.host);
    bed.step();   // the AP1 records now hold the host's values
    bed.put(c.from);
    bed.preselect() = PRESELECT;
    bed.vs_target() = UNTOUCHED;

    EXPECT_EQ(bed.press(c.area), c.keys);
    EXPECT_EQ(bed.mode(), c.to);
    if (c.vs_target) {
        EXPECT_EQ(bed.vs_target(), *c.vs_target);
    }
}

INSTANTIATE_TEST_SUITE_P(Autopilot, Press, ::testing::ValuesIn(press_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Frames: the module follows what the host's autopilot does

struct FrameCase {
    const char* name;
    Mode from;
    HostAutopilot host;
    Mode to;
    std::vector<Key> keys;
    f64 vs_target = UNTOUCHED;   // expected after the frame
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase frame_cases[] = {
    {"alt_sel_dropped_by_host", alt_sel(1), {.hold = 0, .vs = 500}, none(1), {}},
    {"alt_sel_dropped_by_host_keeps_pilot_vs", alt_sel(2), {.hold = 0, .vs = 500}, none(2), {}},
    {"alt_dropped_by_host", alt(), {.hold = 0}, none(), {}},
    {"alt_dropped_by_host_even_while_climbing", alt(), {.hold = 0, .vs = 500}, none(), {}},
    {"alt_sel_dropped_by_host_not_levelled", alt_sel(1), {.hold = 0, .vs = 0}, none(1), {}},
    {"alt_becomes_alt_sel_when_host_climbs", alt(0), {.vs = 500}, alt_sel(0), {}},
    {"alt_becomes_alt_sel_with_its_vs_mode_and_flies_it", alt(1), {.vs = 500, .speed = 80}, alt_sel(1),
     {key(VS_SET, 1300)}, 1300},
    {"alt_stays_alt_while_host_level", alt(), {.vs = 0}, alt(), {}},
    {"level_off_into_alt", alt_sel(1), {.vs = 0}, alt(0), {}, 0},
    {"level_off_with_pilot_vs", alt_sel(2), {.vs = 0}, alt(0), {}, 0},
    {"alt_sel_descends_at_computed_vs", alt_sel(1), {.vs = -500, .speed = 100}, alt_sel(1), {key(VS_SET, -900)},
     -900},
    {"alt_sel_climbs_at_computed_vs", alt_sel(1), {.vs = 1000, .speed = 80}, alt_sel(1), {key(VS_SET, 1300)}, 1300},
    {"alt_sel_with_pilot_vs_sends_nothing", alt_sel(2), {.vs = 300, .speed = 80}, alt_sel(2), {}},
    {"alt_sel_without_vs_mode_sends_nothing", alt_sel(0), {.vs = 300, .speed = 80}, alt_sel(0), {}},
    {"none_stays_none_whatever_the_host_does", none(), {.vs = 500}, none(), {}},
};

class Frame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frame, FollowsTheHostsAutopilot) {
    const FrameCase& c = GetParam();
    AutopilotBed bed;
    bed.put(c.from);
    bed.vs_target() = UNTOUCHED;
    bed.host(c.host);

    EXPECT_EQ(bed.step(), c.keys);
    EXPECT_EQ(bed.mode(), c.to);
    EXPECT_EQ(bed.vs_target(), c.vs_target);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, Frame, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The computed vertical speed: 5 ft/min per knot down, 9 ft/min per knot up
// within 1200..2500, in whole hundreds.

struct VsCase {
    f64 speed;   // m/s
    f64 host_vs;
    f64 target;
};

void PrintTo(const VsCase& c, std::ostream* os) { *os << c.speed << " m/s, host vs " << c.host_vs; }

const VsCase vs_cases[] = {
    {100, -500, -900},     // 194 kt: n = 9
    {50, 1000, 1200},      // 800 raised to the least climb
    {80, 1000, 1300},
    {150, 1000, 2500},     // 2600 lowered to the greatest climb
    {143, 1000, 2500},     // just at the top
    {69, 1000, 1200},      // just at the bottom
    {0, 1000, 1200},
    {10, -500, 0},         // under 20 kt there is nothing to descend at
    {1028, -500, -9900},   // the deepest descent
    {1030, -500, 0},       // hundreds counted modulo 100
    {200, -1, -1900},      // only the sign of the host's setting matters
    {200, 1, 2500},
    {NAN, 1000, 2500},     // a speed the host cannot give stays in the band
    {INFINITY, -500, -4800},
};

class ComputedVs : public ::testing::TestWithParam<VsCase> {};

TEST_P(ComputedVs, IsSentAsTheTarget) {
    const VsCase& c = GetParam();
    AutopilotBed bed;
    bed.put(alt_sel(1));
    bed.host({.vs = c.host_vs, .speed = c.speed});

    EXPECT_EQ(bed.step(), (std::vector<Key>{key(VS_SET, static_cast<s32>(c.target))}));
    EXPECT_EQ(bed.vs_target(), c.target);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, ComputedVs, ::testing::ValuesIn(vs_cases));

TEST(ComputedVs, DescentIsPassedInTwosComplement) {
    AutopilotBed bed;
    bed.put(alt_sel(1));
    bed.host({.vs = -500, .speed = 100});
    EXPECT_EQ(bed.step(), (std::vector<Key>{{VS_SET, 0xFFFFFC7Cu}}));
}

TEST(ComputedVs, HostLevelKeepsTheLastTarget) {
    // A host vertical speed of 0 is a level-off, and the level-off clears the
    // target; while the host is still climbing the target follows the speed.
    AutopilotBed bed;
    bed.put(alt_sel(1));
    bed.host({.vs = 500, .speed = 80});
    bed.step();
    EXPECT_EQ(bed.vs_target(), 1300);
    bed.set(VAR_VS_TARGET, 0);
    bed.step();
    EXPECT_EQ(bed.mode(), alt(0));
    EXPECT_EQ(bed.vs_target(), 0);
}

// Sent once per change, and again on each frame the host has not taken it.
TEST(ComputedVs, SentOncePerChange) {
    struct Step {
        f64 speed;
        f64 host_vs;
        std::vector<Key> keys;
    };
    const Step story[] = {
        {80, 500, {key(VS_SET, 1300)}},
        {80, 500, {key(VS_SET, 1300)}},   // the host has not taken it yet
        {80, 1300, {}},
        {80, 1300, {}},
        {100, 1300, {key(VS_SET, 1700)}},
        {100, 1700, {}},
        {100, -500, {key(VS_SET, -900)}},   // the host turned to descend
        {100, -900, {}},
        {120, -900, {key(VS_SET, -1100)}},
        {120, -1100, {}},
    };
    AutopilotBed bed;
    bed.put(alt_sel(1));
    bed.set(VAR_ALT_HOLD, 1);
    int n = 0;
    for (const Step& s : story) {
        bed.set(VAR_GROUND_SPEED, s.speed).set(VAR_VS_TARGET, s.host_vs);
        EXPECT_EQ(bed.step(), s.keys) << "frame " << ++n;
    }
    EXPECT_EQ(bed.mode(), alt_sel(1));
}

TEST(ComputedVs, PilotVsHandedBackIsComputedAgain) {
    AutopilotBed bed;
    bed.put(alt_sel(1));
    bed.host({.vs = 1300, .speed = 80});
    bed.step();   // 1300 sent
    bed.press(AREA_VS);
    bed.press(AREA_NOSE_UP);
    bed.set(VAR_VS_TARGET, 1400);   // the host took the pilot's step
    EXPECT_EQ(bed.step(), std::vector<Key>{});
    bed.press(AREA_VS);   // back to the computed speed: 1300 again
    EXPECT_EQ(bed.step(), std::vector<Key>{key(VS_SET, 1300)});
}

// ---------------------------------------------------------------------------
// The preselect taken from the host on the first frame

struct LoadCase {
    const char* name;
    HostAutopilot first;
    HostAutopilot second;
    f64 preselect;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

const LoadCase load_cases[] = {
    {"host_holding", {.hold = 1, .alt_set = 12345}, {.hold = 1, .alt_set = 12345}, 12345},
    {"host_not_holding", {.hold = 0, .alt_set = 12345}, {.hold = 1, .alt_set = 12345}, 0},
    {"only_the_first_frame", {.hold = 1, .alt_set = 7000}, {.hold = 1, .alt_set = 9000}, 7000},
};

class PreselectLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PreselectLoad, OnTheFirstFrameOnly) {
    const LoadCase& c = GetParam();
    AutopilotBed bed;
    bed.host(c.first).step();
    bed.host(c.second).step();
    EXPECT_EQ(bed.preselect(), c.preselect);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, PreselectLoad, ::testing::ValuesIn(load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// HDG: a toggle of the panel's own

TEST(HdgButton, TogglesAndEngagesOnTheSelectedHeading) {
    AutopilotBed bed;
    bed.host({.heading = 275.9}).step();
    EXPECT_EQ(bed.press(AREA_HDG), (std::vector<Key>{key(HEADING_SET, 275), key(HDG_HOLD_ON, 1)}));
    EXPECT_EQ(bed.press(AREA_HDG), (std::vector<Key>{key(HDG_HOLD_OFF, 1)}));
    bed.set(VAR_SELECTED_HEADING, 90).step();
    EXPECT_EQ(bed.press(AREA_HDG), (std::vector<Key>{key(HEADING_SET, 90), key(HDG_HOLD_ON, 1)}));
}

// ---------------------------------------------------------------------------
// Stories

TEST(AltSel, HostHoldWithoutVsLevelsOffNextFrame) {
    AutopilotBed bed;
    bed.host({.hold = 0}).step();
    bed.press(AREA_ALT_SEL);
    bed.set(VAR_ALT_HOLD, 1);   // the host engaged its hold but does not climb
    EXPECT_EQ(bed.step(), std::vector<Key>{});
    EXPECT_EQ(bed.mode(), alt(0));
}

TEST(AltSel, HostRefusingItsHoldEndsAltSelNextFrame) {
    AutopilotBed bed;
    bed.host({.hold = 0}).step();
    bed.press(AREA_ALT_SEL);
    EXPECT_EQ(bed.step(), std::vector<Key>{});
    EXPECT_EQ(bed.mode(), none(1));
}

TEST(AltSel, ModesAreNeverBothEngaged) {
    // Every press and host answer in turn: ALT and ALT SEL never together.
    AutopilotBed bed;
    const int areas[] = {AREA_ALT_SEL, AREA_ALT, AREA_VS, AREA_ALT_SEL, AREA_ALT, AREA_ALT, AREA_VS, AREA_ALT_SEL};
    const f64 holds[] = {0, 1};
    const f64 speeds[] = {-300, 0, 600};
    for (int area : areas)
        for (f64 hold : holds)
            for (f64 vs : speeds) {
                bed.press(area);
                bed.host({.hold = hold, .vs = vs}).step();
                Mode m = bed.mode();
                ASSERT_FALSE(m.alt_hold == 1 && m.alt_sel == 1) << "area " << area << " hold " << hold << " vs " << vs;
            }
}

}  // namespace

namespace {

TEST(Ap1GaugeCallback, RegistersItsSixVariablesInOrder) {
    AutopilotBed bed;
    EXPECT_EQ(bed.host().bound_ids(),
              (std::vector<u32>{VAR_ALT_HOLD, VAR_ALTITUDE, VAR_ALT_TARGET, VAR_SELECTED_HEADING, VAR_VS_TARGET, VAR_GROUND_SPEED}));
}

}  // namespace
