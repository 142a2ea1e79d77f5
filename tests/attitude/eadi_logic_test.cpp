// The EADI's frame logic: which deviation, flight-director and radio-altitude
// elements are drawn, the radio altitude it publishes, and the decision-height
// alert with its blink pattern on the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/attitude/attitude_fixture.h"

using namespace attitude_test;

namespace {

TEST(EadiRecords, AreRegisteredOnceInTheirOrder) {
    TestBed bed({"EADI"});
    const std::vector<u32> order{0x2e, 0x28, 0x2c, 0x50, 0x4e, 0x318, 0x2, 0x49,
                                 0x350, 0x71, 0x4a, 0x70, 0x69, 0x14d, 0x149, 0x3d};
    EXPECT_EQ(bed.host().bound_ids(), order);
}

TEST(EadiChain, HasTheElementKindsTheGaugeCallbackCountsOn) {
    TestBed bed({"EADI", "SATT", "WCOMP"});
    auto kinds = [&](const char* name) {
        std::vector<u32> k;
        for (ElementHeader* e : panelhost::Host::chain(bed.host().gauge(name)))
            k.push_back(e->kind);
        return k;
    };
    // 0 static, 1 needle, 2 string, 3 slider, 4 icon, 5 moving, 6 sprite
    EXPECT_EQ(kinds("EADI"), (std::vector<u32>{0, 6, 0, 1, 1, 4, 3, 4, 3, 4, 3, 4, 3, 3, 3, 4, 2, 2, 2, 4, 5, 0, 5,
                                               5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 0, 6, 2, 2, 2, 4, 4, 4, 4, 4, 2, 5}));
    EXPECT_EQ(kinds("SATT"), (std::vector<u32>{0, 6, 0, 1, 1, 5, 5, 0, 5, 5, 5, 5, 0, 2, 2, 2, 2}));
    EXPECT_EQ(kinds("WCOMP"), (std::vector<u32>{0, 5, 0}));
    EXPECT_EQ(panelhost::Host::mouse_areas(bed.host().gauge("EADI")).size(), 2u);
    EXPECT_EQ(panelhost::Host::mouse_areas(bed.host().gauge("SATT")).size(), 3u);
    EXPECT_EQ(panelhost::Host::mouse_areas(bed.host().gauge("WCOMP")).size(), 0u);
}

// ---------------------------------------------------------------------------
// Localizer and VOR

struct LocalizerCase {
    u32 flags;
    double deviation;
    bool normal, expanded;
};

const LocalizerCase localizer_cases[] = {
    {0x80, 0, false, true},      {0x80, 62.9, false, true},   {0x80, 63, true, false},
    {0x80, -62.9, false, true},  {0x80, -63, true, false},    {0x80, 127, true, false},
    {0x80, -127, true, false},   {0x80, 127.5, false, false}, {0x80, -127.5, false, false},
    {0x87, 10, false, true},     // a localizer with the VOR bits set is still a localizer
    {0x01, 10, false, false},    // a VOR: no localizer scale at any deviation
    {0x00, 100, false, false},
};

TEST(EadiLocalizer, SwitchesScaleAt63AndVanishesBeyond127) {
    TestBed bed({"EADI"});
    for (const auto& c : localizer_cases) {
        bed.set_bits(VAR_NAV_FLAGS, c.flags).set(VAR_COURSE_DEVIATION, c.deviation).frame(0);
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << std::dec << " dev " << c.deviation);
        EXPECT_EQ(bed.shown("EADI", LOC_SCALE), c.normal);
        EXPECT_EQ(bed.shown("EADI", LOC_POINTER), c.normal);
        EXPECT_EQ(bed.shown("EADI", LOC_EXPANDED_SCALE), c.expanded);
        EXPECT_EQ(bed.shown("EADI", LOC_EXPANDED_POINTER), c.expanded);
    }
}

TEST(EadiLocalizer, PointersTravelByTheirScale) {
    TestBed bed({"EADI"});
    bed.set_bits(VAR_NAV_FLAGS, 0x80).set(VAR_COURSE_DEVIATION, -40).frame(0);
    // The callbacks pass the deviation; the host scales it (0.5118, 0.69841, 0.3937 px a unit).
    EXPECT_EQ(bed.element("EADI", LOC_POINTER).x, -40);
    EXPECT_EQ(bed.element("EADI", LOC_EXPANDED_POINTER).x, -40);
    EXPECT_EQ(bed.element("EADI", VOR_POINTER).x, -40);
}

TEST(EadiVor, PointerFollowsTheScaleOneFrameLate) {
    TestBed bed({"EADI"});
    struct Step {
        u32 flags;
        bool scale, pointer;
    };
    const Step story[] = {
        {0x01, true, false},    // tuned to a VOR: scale now, pointer next frame
        {0x01, true, true},
        {0x84, false, true},    // a localizer: scale gone, pointer one frame more
        {0x84, false, false},
        {0x02, true, false},
        {0x00, false, true},    // signal lost
        {0x00, false, false},
    };
    u32 t = 0;
    for (const auto& s : story) {
        bed.set_bits(VAR_NAV_FLAGS, s.flags).frame(t += 55);
        SCOPED_TRACE(t);
        EXPECT_EQ(bed.element("EADI", VOR_SCALE).value == 1, s.scale);
        EXPECT_EQ(bed.shown("EADI", VOR_POINTER), s.pointer);
    }
}

TEST(EadiGlideslopeAndFlightDirector, FollowTheirFlagsInTheSameFrame) {
    TestBed bed({"EADI"});
    bed.set(VAR_GS_RECEIVED, 1).set(VAR_GS_DEVIATION, -30).set(VAR_FD_ON, 1);
    bed.set(VAR_BANK_SIGNED, 10).set(VAR_FD_BANK, -25).set(VAR_PITCH, 5).set(VAR_FD_PITCH, 2).frame(0);
    EXPECT_TRUE(bed.shown("EADI", GS_POINTER));
    EXPECT_EQ(bed.element("EADI", GS_SCALE).value, 1);
    EXPECT_EQ(bed.element("EADI", GS_POINTER).y, -30);
    EXPECT_TRUE(bed.shown("EADI", FD_PITCH_BAR));
    EXPECT_TRUE(bed.shown("EADI", FD_ROLL_BAR));
    EXPECT_EQ(bed.element("EADI", FD_PITCH_BAR).y, 3);    // pitch 5, commanded 2
    EXPECT_EQ(bed.element("EADI", FD_ROLL_BAR).x, 20);    // 35 degrees off, held at 20
    bed.set(VAR_FD_PITCH, 40).frame(55);
    EXPECT_EQ(bed.element("EADI", FD_PITCH_BAR).y, -25);

    bed.set(VAR_GS_RECEIVED, 0).set(VAR_FD_ON, 0).frame(110);
    EXPECT_FALSE(bed.shown("EADI", GS_POINTER));
    EXPECT_EQ(bed.element("EADI", GS_SCALE).value, -1);
    EXPECT_FALSE(bed.shown("EADI", FD_PITCH_BAR));
    EXPECT_FALSE(bed.shown("EADI", FD_ROLL_BAR));
}

// ---------------------------------------------------------------------------
// Radio altitude

struct RadioAltitudeCase {
    double altitude_m, ground_256ths;
    double feet;
};

TEST(EadiRadioAltitude, IsHeightAboveGroundLessTheAntenna) {
    const RadioAltitudeCase cases[] = {
        {100, 0, 100 * 3.2804 - 8},
        {350, 300 * 256, 50 * 3.2804 - 8},
        {8 / 3.2804, 0, 0},          // about 2.44 m: wheels on the ground
        {0, 0, -8},                  // below that, negative: the readout prints it
    };
    TestBed bed({"EADI"});
    for (const auto& c : cases) {
        bed.set(VAR_ALTITUDE_M, c.altitude_m).set(VAR_GROUND_ELEVATION, c.ground_256ths).frame(0);
        EXPECT_NEAR(bed.global(MODULE_GLOBAL(radio_altitude)), c.feet, 1e-9) << c.altitude_m << " m";
    }
}

TEST(EadiRadioAltitude, ReadoutAppearsOneFrameAfterCrossing2500Feet) {
    TestBed bed({"EADI"});
    struct Step {
        double feet;
        bool shown;
    };
    const Step story[] = {
        {1000, false},   // first frame: nothing decided yet
        {1000, true},
        {3000, true},    // climbed through 2500: hidden a frame later
        {3000, false},
        {2499, false},   // descending through 2500
        {2499, true},
        {2500.5, true},
        {2500.5, false},
        {2499, false},
        {2499, true},
        {2500, true},    // exactly 2500 is no longer below it: hidden a frame later
        {2500, false},
    };
    u32 t = 0;
    for (const auto& s : story) {
        set_radio_altitude(bed, s.feet);
        bed.frame(t += 55);
        EXPECT_EQ(bed.shown("EADI", RA_TEXT), s.shown) << s.feet << " ft at " << t << " ms";
    }
}

TEST(EadiRadioAltitude, GroundTapeRisesBelow420Feet) {
    const double cases[][2] = {{1000, 0}, {420, 0}, {100.5, 319.5}, {0, 420}, {-8, 420}};
    TestBed bed({"EADI"});
    for (const auto& c : cases) {
        set_radio_altitude(bed, c[0]);
        bed.frame(0);
        EXPECT_NEAR(bed.element("EADI", GROUND_TAPE).y, c[1], 1e-9) << c[0] << " ft";
    }
}

// ---------------------------------------------------------------------------
// Decision height

TEST(EadiDecisionHeight, KnobStepsBy5Within0To1000) {
    TestBed bed({"EADI"});
    double& dh = bed.global(MODULE_GLOBAL(decision_height));
    EXPECT_EQ(dh, 200);
    bed.click("EADI", 1);
    EXPECT_EQ(dh, 205);
    bed.hold("EADI", 0, 4);
    EXPECT_EQ(dh, 185);
    dh = 995;
    bed.hold("EADI", 1, 3);
    EXPECT_EQ(dh, 1000);
    dh = 5;
    bed.hold("EADI", 0, 3);
    EXPECT_EQ(dh, 0);
}

// Lit (icon frame 0) or dark (hidden, -1).
bool dh_lit(TestBed& bed) { return bed.element("EADI", DH_ALERT).value == 0; }

struct BlinkStep {
    u32 after_ms;   // since the frame that started the sequence
    bool lit;
};

// Lit 0.5 s, dark 0.5 s, four times in 3.5 s; then a new sequence starts in
// the frame the old one ends (dark) while the aircraft stays below DH.
const BlinkStep blink_timetable[] = {
    {0, false},    {1, true},     {499, true},   {500, false},  {999, false},  {1000, true},
    {1499, true},  {1500, false}, {2000, true},  {2500, false}, {3000, true},  {3499, true},
    {3500, false}, {3501, true},  {3999, true},  {4000, false}, {4500, true},
};

TEST(EadiDhAlert, BlinksOnTheClockAfterDescendingThroughDh) {
    TestBed bed({"EADI"});
    set_radio_altitude(bed, 500);
    bed.frame(10000);
    EXPECT_FALSE(dh_lit(bed));
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_alert_inhibit)), 0);   // armed above DH

    set_radio_altitude(bed, 150);
    const u32 start = 20000;
    for (const auto& s : blink_timetable) {
        bed.frame(start + s.after_ms);
        EXPECT_EQ(dh_lit(bed), s.lit) << s.after_ms << " ms after crossing DH";
    }
}

TEST(EadiDhAlert, NeverArmsUntilOnceAboveDh) {
    TestBed bed({"EADI"});
    // Below DH from the start (a take-off): no alert.
    set_radio_altitude(bed, 150);
    for (u32 t = 0; t < 8000; t += 250) {
        bed.frame(t);
        EXPECT_FALSE(dh_lit(bed)) << t;
    }
}

TEST(EadiDhAlert, ExactlyAtDhNeitherArmsNorTriggers) {
    TestBed bed({"EADI"});
    double& dh = bed.global(MODULE_GLOBAL(decision_height));
    dh = 1000;   // out of the way while the radio altitude settles
    set_radio_altitude(bed, 200.3);
    bed.frame(10000);
    dh = bed.global(MODULE_GLOBAL(radio_altitude));
    bed.frames(5, 100);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_alert_inhibit)), 1);
    dh += 1;   // 1 ft below DH, never armed
    bed.frames(5, 100);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_blink_running)), 0);
    dh -= 2;   // 1 ft above: armed
    bed.frame(bed.clock() + 100);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_alert_inhibit)), 0);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_blink_running)), 0);
    dh += 2;   // 1 ft below, armed: flashing
    bed.frame(bed.clock() + 100);
    bed.frame(bed.clock() + 100);
    EXPECT_TRUE(dh_lit(bed));
}

TEST(EadiDhAlert, TouchdownDisarmsAfterTheRunningSequence) {
    TestBed bed({"EADI"});
    set_radio_altitude(bed, 500);
    bed.frame(10000);
    set_radio_altitude(bed, 150);
    bed.frame(20000);                       // sequence starts
    set_radio_altitude(bed, 5);             // on the runway
    bed.frame(21000);
    EXPECT_TRUE(dh_lit(bed));               // the running sequence completes
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_alert_inhibit)), 1);
    bed.frame(23000);
    EXPECT_TRUE(dh_lit(bed));
    for (u32 t = 23500; t < 30000; t += 100) {
        bed.frame(t);
        ASSERT_FALSE(dh_lit(bed)) << t;
    }
}

TEST(EadiDhAlert, ClimbingAboveDhEndsTheFlashing) {
    TestBed bed({"EADI"});
    set_radio_altitude(bed, 500);
    bed.frame(10000);
    set_radio_altitude(bed, 150);
    bed.frame(20000);
    set_radio_altitude(bed, 600);            // go-around
    bed.frame(21000);
    EXPECT_TRUE(dh_lit(bed));                // the sequence completes
    for (u32 t = 23500; t < 30000; t += 100) {
        bed.frame(t);
        ASSERT_FALSE(dh_lit(bed)) << t;
    }
}

TEST(EadiDhAlert, DarkAtStartAndAcrossTheClockWrap) {
    // The clock starts near 0 on a fresh host: no sequence has run, so the
    // legend must stay dark in the first 3.5 s.
    TestBed bed({"EADI"});
    set_radio_altitude(bed, 500);
    for (u32 t = 0; t < 4000; t += 100) {
        bed.frame(t);
        ASSERT_FALSE(dh_lit(bed)) << t;
    }
    // A sequence started just before the 32-bit clock wraps still ends.
    set_radio_altitude(bed, 150);
    const u32 start = 0xFFFFFF00u;
    bed.frame(start);
    set_radio_altitude(bed, 5);
    bed.frame(start + 100);
    EXPECT_TRUE(dh_lit(bed));
    bed.frame(start + 1100);   // wrapped
    EXPECT_TRUE(dh_lit(bed));
    bed.frame(start + 3600);
    EXPECT_FALSE(dh_lit(bed));
    EXPECT_EQ(bed.global(MODULE_GLOBAL(dh_blink_running)), 0);
}

}  // namespace

namespace {

TEST(EadiRadioAltitude, IsWhatTheGpwsWarnsOn) {
    // 500 ft above the ground sinking at 4000 ft/min, gear and flaps down:
    // the GPWS calls PULL UP only from the height the EADI publishes. The GPWS
    // is updated first, so it hears the EADI's value of the frame before.
    auto fly = [](TestBed& bed) {
        set_radio_altitude(bed, 500);
        bed.set(VAR_VERTICAL_SPEED, -4000 * 0.3048 * 256 / 60).set(VAR_AIRSPEED, 140);
        bed.set(VAR_GEAR_LEFT, 16383).set(VAR_FLAPS, 16383);
        bed.frame(1000);
        bed.frame(1055);
    };
    {
        TestBed both({"GPWS", "EADI"});
        fly(both);
        EXPECT_EQ(both.sounds(), std::vector<std::string>{"pullup"});
    }
    // Without the EADI nobody publishes a height: the GPWS stays silent.
    TestBed gpws_alone({"GPWS"});
    fly(gpws_alone);
    EXPECT_TRUE(gpws_alone.sounds().empty());
}

}  // namespace
