// The AP1 and AP2 panels: the ALT knob and its clamps, the HDG knob and its
// wrap, the lamps and the disconnect warning, the areas the host answers.
#include "tests/autopilot/autopilot_bed.h"

using namespace autopilot_test;

namespace {

// ---------------------------------------------------------------------------
// ALT knob

struct KnobCase {
    const char* name;
    Mode mode;
    HostAutopilot host;
    f64 preselect;        // before the click
    f64 preselect_last;   // the preselect after the previous knob step
    int area;
    f64 result;
    std::vector<Key> keys;
};

void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.name; }

const KnobCase knob_cases[] = {
    {"outer_left_from_500_stops_at_0", none(), {}, 500, 500, AREA_ALT_DEC1000, 0, {key(ALT_SET, 0)}},
    {"inner_left_from_50_stops_at_0", none(), {}, 50, 50, AREA_ALT_DEC100, 0, {key(ALT_SET, 0)}},
    {"inner_left_at_0", none(), {}, 0, 0, AREA_ALT_DEC100, 0, {key(ALT_SET, 0)}},
    {"not_rounded_to_the_step", none(), {}, 12345, 0, AREA_ALT_INC100, 12445, {key(ALT_SET, 12445)}},
    {"fraction_truncated_when_sent", none(), {}, 7000.75, 0, AREA_ALT_DEC1000, 6000.75, {key(ALT_SET, 6000)}},
    {"inner_right_stops_at_50000", none(), {}, 49950, 0, AREA_ALT_INC100, 50000, {key(ALT_SET, 50000)}},
    {"outer_right_stops_at_50000", none(), {}, 49500, 0, AREA_ALT_INC1000, 50000, {key(ALT_SET, 50000)}},
    {"outer_right_inside_the_range", none(), {}, 20000, 0, AREA_ALT_INC1000, 21000, {key(ALT_SET, 21000)}},
    {"in_alt_resends_current_altitude", alt(), {.altitude = 8000.9}, 12000, 12000, AREA_ALT_INC1000, 13000,
     {key(ALT_SET, 8000)}},
    {"in_alt_sel_rearms_host_hold", alt_sel(), {}, 12000, 12000, AREA_ALT_INC100, 12100,
     {key(ALT_SET, 12100), key(ALT_HOLD_OFF, 1), key(ALT_HOLD_ON, 1)}},
    {"in_alt_sel_at_50000_does_not_rearm", alt_sel(), {}, 50000, 50000, AREA_ALT_INC100, 50000,
     {key(ALT_SET, 50000)}},
    {"in_alt_sel_at_0_does_not_rearm", alt_sel(), {}, 0, 0, AREA_ALT_DEC1000, 0, {key(ALT_SET, 0)}},
    {"in_alt_sel_without_host_hold_does_not_rearm", alt_sel(), {.hold = 0}, 12000, 12000, AREA_ALT_DEC100, 11900,
     {key(ALT_SET, 11900)}},
};

class AltKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P(AltKnob, StepsClampsAndTellsTheHost) {
    const KnobCase& c = GetParam();
    AutopilotBed bed;
    bed.host(c.host).step();
    bed.put(c.mode);
    bed.preselect() = c.preselect;
    bed.preselect_last() = c.preselect_last;

    EXPECT_EQ(bed.press(c.area), c.keys);
    EXPECT_EQ(bed.preselect(), c.result);
    EXPECT_EQ(bed.preselect_last(), c.result);
    EXPECT_EQ(bed.mode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, AltKnob, ::testing::ValuesIn(knob_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AltKnob, HeldUpToTheLimitInAltSel) {
    // Each repeat sends the altitude; at 50000 the host's hold is no longer re-armed.
    AutopilotBed bed;
    bed.host({}).step();
    bed.put(alt_sel());
    bed.preselect() = 49800;
    bed.preselect_last() = 49800;
    auto held = keys(bed.hold("AP1", AREA_ALT_INC100, 4).key_events);
    EXPECT_EQ(held, (std::vector<Key>{key(ALT_SET, 49900), key(ALT_HOLD_OFF, 1), key(ALT_HOLD_ON, 1),
                                      key(ALT_SET, 50000), key(ALT_HOLD_OFF, 1), key(ALT_HOLD_ON, 1),
                                      key(ALT_SET, 50000), key(ALT_SET, 50000)}));
    EXPECT_EQ(bed.preselect(), 50000);
}

TEST(AltKnob, StepsFromThePreselectLoadedFromTheHost) {
    AutopilotBed bed;
    bed.host({.hold = 1, .alt_set = 12345}).step();
    EXPECT_EQ(bed.press(AREA_ALT_INC100), std::vector<Key>{key(ALT_SET, 12445)});
}

// ---------------------------------------------------------------------------
// HDG knob (AP2): the inner ring shows 1..360, the outer ring wraps once

struct HdgCase {
    f64 selected;   // the host's selected heading, 0x6b
    int area;
    s32 sent;
};

void PrintTo(const HdgCase& c, std::ostream* os) {
    static const char* names[] = {"outer left", "inner left", "inner right", "outer right"};
    *os << c.selected << " " << names[c.area];
}

const HdgCase hdg_cases[] = {
    {1, AREA_HDG_DEC1, 360},      // north is 360
    {0, AREA_HDG_DEC1, 359},
    {0.5, AREA_HDG_DEC1, 359},
    {360, AREA_HDG_DEC1, 359},
    {180, AREA_HDG_DEC1, 179},
    {359, AREA_HDG_INC1, 360},
    {360, AREA_HDG_INC1, 1},
    {-1, AREA_HDG_INC1, 360},
    {45.7, AREA_HDG_INC1, 46},
    {5, AREA_HDG_DEC10, 355},
    {10, AREA_HDG_DEC10, 0},      // the outer ring may send 0
    {0, AREA_HDG_DEC10, 350},
    {355, AREA_HDG_INC10, 5},
    {350, AREA_HDG_INC10, 360},
    {360, AREA_HDG_INC10, 10},
};

class HdgKnob : public ::testing::TestWithParam<HdgCase> {};

TEST_P(HdgKnob, WrapsAndSendsTheSelectedHeading) {
    const HdgCase& c = GetParam();
    AutopilotBed bed({"AP1", "AP2"});
    bed.host({.heading = c.selected}).step();
    EXPECT_EQ(bed.press(c.area, "AP2"), std::vector<Key>{key(HEADING_SET, c.sent)});
}

INSTANTIATE_TEST_SUITE_P(Autopilot, HdgKnob, ::testing::ValuesIn(hdg_cases));

TEST(HdgKnob, ClicksWithinAFrameStepOnEachFrameStartsFromTheHost) {
    AutopilotBed bed({"AP1", "AP2"});
    bed.host({.heading = 358}).step();
    EXPECT_EQ(keys(bed.hold("AP2", AREA_HDG_INC1, 3).key_events),
              (std::vector<Key>{key(HEADING_SET, 359), key(HEADING_SET, 360), key(HEADING_SET, 1)}));
    bed.set(VAR_SELECTED_HEADING, 100).step();   // the host's heading bug wins again
    EXPECT_EQ(bed.press(AREA_HDG_DEC10, "AP2"), std::vector<Key>{key(HEADING_SET, 90)});
}

// ---------------------------------------------------------------------------
// Areas the host answers itself

struct HostKeyCase {
    const char* gauge;
    int area;
    u32 key_event;
};

void PrintTo(const HostKeyCase& c, std::ostream* os) { *os << c.gauge << " area " << c.area; }

const HostKeyCase host_key_cases[] = {
    {"AP1", AREA_FD, 0x102f0},  {"AP1", AREA_AP, 0x1002c},         {"AP1", AREA_APPR, 0x100bc},
    {"AP1", AREA_BC, 0x100c0},  {"AP1", AREA_VOR, 0x100c1},        {"AP2", AREA_COURSE_DEC, 0x1007e},
    {"AP2", AREA_COURSE_INC, 0x1007f},
};

class HostKeyArea : public ::testing::TestWithParam<HostKeyCase> {};

TEST_P(HostKeyArea, SendsItsKeyEventAndChangesNoMode) {
    const HostKeyCase& c = GetParam();
    AutopilotBed bed({"AP1", "AP2"});
    bed.host({}).step();
    auto sent = bed.press(c.area, c.gauge);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, c.key_event);
    EXPECT_EQ(bed.mode(), none());
}

INSTANTIATE_TEST_SUITE_P(Autopilot, HostKeyArea, ::testing::ValuesIn(host_key_cases));

// ---------------------------------------------------------------------------
// Lamps and the disconnect warning

TEST(FdLamp, LitWhileTheFlightDirectorIsOn) {
    const struct {
        f64 fd;
        f64 lamp;
    } cases[] = {{0, -1}, {1, 0}, {-1, 0}, {0.5, 0}};
    AutopilotBed bed;
    for (const auto& c : cases) {
        bed.set(VAR_FD_ON, c.fd).step();
        EXPECT_EQ(bed.element("AP1", ap1::FD_LAMP).value, c.lamp) << "FD " << c.fd;
    }
}

// The autopilot engaged (0x67) frame by frame; the warning sounds once on
// each fall to 0, never on a start with the autopilot off.
TEST(ApLamp, WarnsOncePerDisconnection) {
    const struct {
        f64 engaged;
        f64 lamp;
        bool warning;
    } story[] = {
        {0, -1, false}, {0, -1, false}, {1, 1, false},  {1, 1, false},   {0, -1, true},
        {0, -1, false}, {0, -1, false}, {2, 1, false},  {0, -1, true},   {1, 1, false},
        {0, -1, true},  {0, -1, false},
    };
    AutopilotBed bed;
    int n = 0;
    for (const auto& s : story) {
        bed.set(VAR_AP_MASTER, s.engaged).step();
        ++n;
        EXPECT_EQ(bed.element("AP1", ap1::AP_LAMP).value, s.lamp) << "frame " << n;
        std::vector<std::string> expected;
        if (s.warning)
            expected.push_back("ap_warn");
        EXPECT_EQ(bed.sounds(), expected) << "frame " << n;
        if (s.warning && !bed.last().sounds.empty()) {
            EXPECT_EQ(bed.last().sounds[0].volume, 100);
            EXPECT_EQ(bed.last().sounds[0].loop, 0);
        }
    }
}

TEST(ApLamp, WithoutASoundDeviceTheLampStillGoesOut) {
    AutopilotBed bed({"AP1"}, "none");
    bed.set(VAR_AP_MASTER, 1).step();
    bed.set(VAR_AP_MASTER, 0).step();
    EXPECT_EQ(bed.element("AP1", ap1::AP_LAMP).value, -1);
    for (const auto& s : bed.last().sounds)
        EXPECT_NE(s.result, "started") << s.sound;   // nothing is heard
    EXPECT_EQ(bed.global(MODULE_GLOBAL(ap_was_engaged)), 0);
}

}  // namespace
