// The EHSI: its chain as the host reads it, the rose and pointers turned
// relative to the nose, the NAV and GPS sources, the station texts and DME
// readouts, and what it shows with and without the EADI and the ND that
// refresh its shared records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/navigation/nav_fixture.h"

using namespace nav_test;
using panelhost::Host;

namespace {

// ---------------------------------------------------------------------------
// The chain

// Every element's kind, bitmap, position, flags, failure list and sources, as
// the host reads them, are in the reviewed listing tests/e2e/golden/gauges.json
// (the PanelhostGauges test); what follows checks what those numbers mean.

TEST(EhsiChain, ScalesAndTurnRates) {
    TestBed bed({"EHSI"});
    const auto chain = Host::chain(bed.host().gauge("EHSI"));
    const u32 rates[][2] = {{ehsi::ROSE, 6}, {ehsi::COURSE_POINTER, 6}, {ehsi::TO_FROM, 0}, {ehsi::HEADING_BUG, 6},
                            {ehsi::ADF_POINTER, 6}, {ehsi::VOR2_POINTER, 6}};
    for (const auto& r : rates) {
        const auto* needle = reinterpret_cast<const NeedleElement*>(chain[r[0]]);
        EXPECT_EQ(needle->max_degrees_per_tick, r[1]) << r[0];
        EXPECT_EQ(needle->nonlinearity_count, 0u) << r[0];
    }
    const auto* nav = reinterpret_cast<const SpriteElement*>(chain[ehsi::NAV_BAR]);
    const auto* gps = reinterpret_cast<const SpriteElement*>(chain[ehsi::GPS_BAR]);
    // Full scale moves either bar 48 px: 127 NAV units, 1 GPS unit.
    EXPECT_DOUBLE_EQ(nav->scale_x * 127, -48);
    EXPECT_DOUBLE_EQ(gps->scale_x, -48);
    for (const auto* s : {nav, gps}) {
        EXPECT_EQ(s->scale_y, 0);
        EXPECT_EQ(s->scale_rotation, -1);
        EXPECT_EQ(s->texture_scale_x, 1.0f);
        EXPECT_EQ(s->texture_scale_y, 1.0f);
    }
    EXPECT_DOUBLE_EQ(reinterpret_cast<const SliderElement*>(chain[ehsi::GS_POINTER])->scale_y, 0.37);
    for (u32 n : {ehsi::GS_SCALE, ehsi::ADF_LEGEND, ehsi::VOR2_LEGEND}) {
        const auto* icon = reinterpret_cast<const IconElement*>(chain[n]);
        EXPECT_EQ(icon->frames, 1u) << n;
        EXPECT_EQ(icon->switch_type, 0u) << n;
    }
}

struct StringRow {
    u32 n;
    s32 w, h;
    u32 chars;
    const char* font;
    u32 weight, text, background, highlight;
};

TEST(EhsiChain, StringBoxesFontsAndColours) {
    const StringRow rows[] = {
        {ehsi::HDG_LABEL, 45, 15, 3, "Arial", 700, 0xfafafa, 0x78c8, 0x10000},
        {ehsi::HDG_TEXT, 45, 30, 3, "Courier New", 700, 0xe6b40f, 0x78c8, 0x10000},
        {ehsi::STATION_ID, 85, 17, 5, "Arial", 700, 0xe6b40f, 0x78c8, 0x10000},
        {ehsi::FREQUENCY, 102, 17, 6, "Arial", 700, 0xe6b40f, 0x472e00, 0x5c5c5c},
        {ehsi::DISTANCE, 68, 17, 4, "Arial", 700, 0xe6b40f, 0x78c8, 0x10000},
        {ehsi::NM_LABEL, 34, 17, 2, "Arial", 700, 0xfafafa, 0x78c8, 0x10000},
        {ehsi::DME1, 65, 26, 5, "Courier New", 400, 0xfafafa, 0x472e00, 0x5c5c5c},
        {ehsi::DME2, 65, 26, 5, "Courier New", 400, 0xfafafa, 0x472e00, 0x5c5c5c},
    };
    TestBed bed({"EHSI"});
    const auto chain = Host::chain(bed.host().gauge("EHSI"));
    for (const auto& r : rows) {
        const auto* s = reinterpret_cast<const StringElement*>(chain[r.n]);
        SCOPED_TRACE(r.n);
        EXPECT_EQ(s->box_w, r.w);
        EXPECT_EQ(s->box_h, r.h);
        EXPECT_EQ(s->char_count, r.chars);
        EXPECT_STREQ(s->font, r.font);
        EXPECT_EQ(s->font_weight, r.weight);
        EXPECT_EQ(s->text_color, r.text);
        EXPECT_EQ(s->background_color, r.background);
        EXPECT_EQ(s->highlight_color, r.highlight);
        EXPECT_EQ(s->charset, 1u);
        EXPECT_EQ(s->draw_flags, 0x25u);
    }
}

TEST(EhsiRecords, HeadingTurnedFlagAndStationInThisOrder) {
    TestBed bed({"EHSI"});
    EXPECT_EQ(bed.host().bound_ids("EHSI"), (std::vector<u32>{0x54, 0x355, 0x31}));
}

// ---------------------------------------------------------------------------
// Rose and pointers

struct AngleCase {
    double heading, course, selected, flip;
    double rose, course_pointer, to_from, heading_bug;
};

const AngleCase angle_cases[] = {
    // heading 0, course 0: 360 for the rose, 359 for the pointer, 179 (539) for the bug
    {0, 0, 0, 0, 360, 359, 359, 179},
    // heading 10, course 5, turned TO/FROM: 534 comes round to 174
    {10, 5, 0, 1, 350, 354, 174, 169},
    // 359 + 359 + 180 = 898 comes round once only: 538
    {0, 0, 359, 0, 360, 359, 359, 538},
    // exactly 360 comes round to 0; 720 only to 360
    {0, 1, 181, 0, 360, 0, 0, 360},
    {350, 10, 350, 0, 10, 19, 19, 179},
    // only exactly 1 turns the TO/FROM pointer
    {90, 90, 90, 0.5, 270, 359, 359, 179},
    {90, 90, 90, 2, 270, 359, 359, 179},
    // a sum below 0 is left as it is
    {360, 0, 0, 1, 0, -1, 179, 179},
};

TEST(EhsiAngles, EverythingButTheRoseIsRelativeToTheNose) {
    TestBed bed({"EHSI"});
    for (const auto& c : angle_cases) {
        bed.set(VAR_HEADING, c.heading).set(VAR_COURSE, c.course).set(VAR_SELECTED_HEADING, c.selected);
        bed.set(VAR_TO_FROM_FLIP, c.flip).frame(0);
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " course " << c.course << " selected "
                                        << c.selected << " flip " << c.flip);
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::ROSE).value, c.rose);
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::COURSE_POINTER).value, c.course_pointer);
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::TO_FROM).value, c.to_from);
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::HEADING_BUG).value, c.heading_bug);
        // Both deviation bars turn with the course pointer.
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::NAV_BAR).rotation, c.course_pointer);
        EXPECT_DOUBLE_EQ(bed.element("EHSI", ehsi::GPS_BAR).rotation, c.course_pointer);
    }
}

TEST(EhsiAngles, BearingPointersAndGlideSlopePassTheirValues) {
    TestBed bed({"EHSI"});
    bed.set(VAR_HEADING, 123).set(VAR_ADF_BEARING, 45.5).set(VAR_VOR2_BEARING, 300).set(VAR_GS_DEVIATION, -80);
    bed.set(VAR_GS_RECEIVED, 1).frame(0);
    EXPECT_EQ(bed.element("EHSI", ehsi::ADF_POINTER).value, 45.5);
    EXPECT_EQ(bed.element("EHSI", ehsi::VOR2_POINTER).value, 300);
    EXPECT_EQ(bed.element("EHSI", ehsi::GS_POINTER).y, -80);
    EXPECT_EQ(bed.element("EHSI", ehsi::GS_SCALE).value, 1);
    bed.set(VAR_GS_RECEIVED, 0).frame(55);
    EXPECT_EQ(bed.element("EHSI", ehsi::GS_SCALE).value, -1);
}

// ---------------------------------------------------------------------------
// NAV and GPS sources. The EADI refreshes the source switch for the EHSI.

struct SourceCase {
    double gps, nav_received;
    bool nav_bar, gps_bar;
    double nav_x;
    const char* id;
};

TEST(EhsiSource, SwitchAndReceiverChooseTheBarAndTheIdentifier) {
    const SourceCase cases[] = {
        {0, 1, true, false, 40, " IKLO"},
        {0, 0, false, false, -127, "-----"},   // no station: the bar would lie at full scale, hidden
        {1, 1, false, true, 40, "ALPHA"},
        {1, 0, false, true, -127, "ALPHA"},
        {0.5, 0, false, true, -127, "ALPHA"},   // any non-zero selection is the GPS
    };
    TestBed bed({"EADI", "EHSI"});
    bed.set_text(VAR_NAV_IDENT, "IKLO").set_text(VAR_GPS_IDENT, "ALPHA");
    bed.set(VAR_COURSE_DEVIATION, 40).set(VAR_GPS_DEVIATION, -0.25);
    for (const auto& c : cases) {
        bed.set(VAR_GPS_SOURCE, c.gps).set(VAR_NAV_RECEIVED, c.nav_received).frame(0);
        SCOPED_TRACE(testing::Message() << "gps " << c.gps << " nav " << c.nav_received);
        EXPECT_EQ(bed.shown("EHSI", ehsi::NAV_BAR), c.nav_bar);
        EXPECT_EQ(bed.shown("EHSI", ehsi::GPS_BAR), c.gps_bar);
        EXPECT_EQ(bed.element("EHSI", ehsi::NAV_BAR).x, c.nav_x);
        EXPECT_EQ(bed.element("EHSI", ehsi::GPS_BAR).x, -0.25);
        EXPECT_EQ(text(bed, "EHSI", ehsi::STATION_ID), c.id);
        // The identifier's value is the NAV identifier's, whatever is shown.
        double nav_ident = bed.host().vars().value(VAR_NAV_IDENT);
        EXPECT_EQ(std::memcmp(&bed.element("EHSI", ehsi::STATION_ID).value, &nav_ident, sizeof nav_ident), 0);
    }
}

TEST(EhsiSource, IdentifiersAreCutToTheField) {
    struct Case {
        double gps;
        const char* nav_ident;
        const char* gps_ident;
        const char* shown;
    };
    const Case cases[] = {
        {0, "ABC", "", "  ABC"},
        {0, "ABCDEF", "", " ABCD"},
        {0, "", "", "     "},
        {1, "", "K7", "   K7"},
        {1, "", "WAYPOINT", "WAYPO"},
        {1, "", "", "     "},
    };
    TestBed bed({"EADI", "EHSI"});
    bed.set(VAR_NAV_RECEIVED, 1);
    for (const auto& c : cases) {
        bed.set(VAR_GPS_SOURCE, c.gps).set_text(VAR_NAV_IDENT, c.nav_ident).set_text(VAR_GPS_IDENT, c.gps_ident);
        bed.frame(0);
        EXPECT_EQ(text(bed, "EHSI", ehsi::STATION_ID), c.shown) << c.nav_ident << "/" << c.gps_ident;
        EXPECT_TRUE(bed.host().text_intact(Host::chain(bed.host().gauge("EHSI"))[ehsi::STATION_ID]));
    }
}

// ---------------------------------------------------------------------------
// Distance to the station or waypoint

struct DistanceCase {
    double gps, nav_received, nav_nm, gps_m;
    const char* text;
};

const DistanceCase distance_cases[] = {
    {0, 1, 99.96, 0, "99.9"},        // tenths truncated, never rounded up to 100
    {0, 1, 100.0, 0, " 100"},
    {0, 1, 99.99999, 0, "99.9"},
    {0, 1, 5.25, 0, " 5.2"},
    {0, 1, 0, 0, " 0.0"},
    {0, 1, -1, 0, "--.-"},
    {0, 1, -0.05, 0, "--.-"},
    {0, 0, 50, 0, "--.-"},           // no station
    {0, 1, 999.9, 0, " 999"},
    {0, 1, 1000, 0, "1000"},         // from 1000 NM the blank goes
    {0, 1, 12345, 0, "9999"},        // and the field shows no more than 9999
    {0, 1, std::numeric_limits<double>::infinity(), 0, "9999"},
    {1, 0, 50, 18520, "10.0"},       // 10 NM exactly (the factor rounds 1/1852 up)
    {1, 0, 50, 18500, " 9.9"},
    {1, 1, 50, 185190, "99.9"},
    {1, 0, 50, 185200, " 100"},   // 100.00004 NM
    {1, 0, 50, 0, " 0.0"},           // GPS: a distance even without a NAV station
    {1, 0, 50, -100, "--.-"},
};

TEST(EhsiDistance, TenthsBelow100WholeMilesAbove) {
    TestBed bed({"EADI", "EHSI"});
    for (const auto& c : distance_cases) {
        bed.set(VAR_GPS_SOURCE, c.gps).set(VAR_NAV_RECEIVED, c.nav_received);
        bed.set(VAR_DME1, c.nav_nm).set(VAR_GPS_DISTANCE, c.gps_m).frame(0);
        SCOPED_TRACE(testing::Message() << "gps " << c.gps << " nav " << c.nav_received << " " << c.nav_nm
                                        << " NM " << c.gps_m << " m");
        EXPECT_EQ(text(bed, "EHSI", ehsi::DISTANCE), c.text);
        // Whatever it writes, it answers the NAV distance.
        EXPECT_EQ(bed.element("EHSI", ehsi::DISTANCE).value, c.nav_nm);
    }
}

// ---------------------------------------------------------------------------
// DME, frequency, selected heading

TEST(EhsiDme, TenthsFrom0To199Point9ElseDashes) {
    struct Case {
        double nm;
        const char* text;
    };
    const Case cases[] = {
        {12.34, " 12.3"}, {199.9, "199.9"}, {199.91, "---.-"}, {0, "---.-"},   {-3, "---.-"},
        {0.05, "  0.0"},  {99.99, " 99.9"}, {100, "100.0"},    {1e300, "---.-"},
        {std::numeric_limits<double>::quiet_NaN(), "---.-"},
    };
    TestBed bed({"EHSI"});
    for (const auto& c : cases) {
        bed.set(VAR_DME1, c.nm).set(VAR_DME2, c.nm).frame(0);
        EXPECT_EQ(text(bed, "EHSI", ehsi::DME1), c.text) << c.nm;
        EXPECT_EQ(text(bed, "EHSI", ehsi::DME2), c.text) << c.nm;
    }
    bed.set(VAR_DME1, 7.5).set(VAR_DME2, 150).frame(0);
    EXPECT_EQ(text(bed, "EHSI", ehsi::DME1), "  7.5");
    EXPECT_EQ(text(bed, "EHSI", ehsi::DME2), "150.0");
    EXPECT_EQ(bed.element("EHSI", ehsi::DME1).value, 7.5);
}

TEST(EhsiFrequency, FourBcdDigitsAfterTheLeadingOne) {
    struct Case {
        u32 bcd;
        const char* text;
        double mhz;
    };
    const Case cases[] = {
        {0x1095, "110.95", 110.95},
        {0x1800, "118.00", 118.00},
        {0x0800, "108.00", 108.00},
        {0x0000, "100.00", 100.00},
        {0xABCD1795, "117.95", 117.95},   // only the low 16 bits are the frequency
    };
    TestBed bed({"EHSI"});
    for (const auto& c : cases) {
        bed.set_bits(VAR_NAV_FREQUENCY, c.bcd).frame(0);
        EXPECT_EQ(text(bed, "EHSI", ehsi::FREQUENCY), c.text) << std::hex << c.bcd;
        EXPECT_NEAR(bed.element("EHSI", ehsi::FREQUENCY).value, c.mhz, 1e-9) << std::hex << c.bcd;
    }
}

TEST(EhsiSelectedHeading, ThreeDigitsTruncated) {
    struct Case {
        double degrees;
        const char* text;
    };
    const Case cases[] = {{359.9, "359"}, {5.9, "005"}, {0, "000"}, {90, "090"}};
    TestBed bed({"EHSI"});
    for (const auto& c : cases) {
        bed.set(VAR_SELECTED_HEADING, c.degrees).frame(0);
        EXPECT_EQ(text(bed, "EHSI", ehsi::HDG_TEXT), c.text);
        EXPECT_EQ(bed.element("EHSI", ehsi::HDG_TEXT).value, c.degrees);
    }
    EXPECT_EQ(text(bed, "EHSI", ehsi::HDG_LABEL), "HDG");
    EXPECT_EQ(text(bed, "EHSI", ehsi::NM_LABEL), "NM");
}

// ---------------------------------------------------------------------------
// What the EHSI shows depends on the gauges that refresh its shared records

struct PanelCase {
    std::vector<std::string> gauges;
    bool gps_bar, gs_pointer, adf_pointer, vor2_pointer;
};

TEST(EhsiSharedState, PointersNeedTheEadiAndTheNd) {
    const PanelCase cases[] = {
        // Without the EADI: NAV source, no glide-slope diamond. Without the ND: no bearing pointers.
        {{"EHSI"}, false, false, false, false},
        {{"EADI", "EHSI"}, true, true, false, false},
        {{"ND", "EHSI"}, false, false, true, true},
        {{"EADI", "ND", "EHSI"}, true, true, true, true},
    };
    for (const auto& c : cases) {
        TestBed bed(c.gauges);
        bed.set(VAR_GPS_SOURCE, 1).set(VAR_NAV_RECEIVED, 1).set(VAR_GS_RECEIVED, 1);
        bed.set(VAR_ADF_VALID, 1).set(VAR_VOR2_VALID, 1);
        bed.frames(3);
        SCOPED_TRACE(testing::PrintToString(c.gauges));
        EXPECT_EQ(bed.shown("EHSI", ehsi::GPS_BAR), c.gps_bar);
        EXPECT_EQ(bed.shown("EHSI", ehsi::NAV_BAR), !c.gps_bar);
        EXPECT_EQ(bed.shown("EHSI", ehsi::GS_POINTER), c.gs_pointer);
        EXPECT_EQ(bed.shown("EHSI", ehsi::ADF_POINTER), c.adf_pointer);
        EXPECT_EQ(bed.shown("EHSI", ehsi::VOR2_POINTER), c.vor2_pointer);
        // The legends follow their own variables, on every panel.
        EXPECT_EQ(bed.element("EHSI", ehsi::ADF_LEGEND).value, 0);
        EXPECT_EQ(bed.element("EHSI", ehsi::VOR2_LEGEND).value, 0);
        // The scale hides itself; the diamond needs the EADI.
        EXPECT_EQ(bed.element("EHSI", ehsi::GS_SCALE).value, 1);
    }
}

TEST(EhsiSharedState, AGaugeUpdatedAfterTheEhsiReachesItOneFrameLater) {
    struct Step {
        double adf_valid, source;
        bool adf_pointer, gps_bar;
    };
    const Step story[] = {
        {1, 1, false, false},   // the ND and the EADI refresh after the EHSI drew
        {1, 1, true, true},
        {0, 0, true, true},
        {0, 0, false, false},
    };
    TestBed bed({"EHSI", "ND", "EADI"});
    bed.set(VAR_NAV_RECEIVED, 1);
    u32 t = 0;
    for (const auto& s : story) {
        bed.set(VAR_ADF_VALID, s.adf_valid).set(VAR_GPS_SOURCE, s.source).frame(t += 55);
        SCOPED_TRACE(t);
        EXPECT_EQ(bed.shown("EHSI", ehsi::ADF_POINTER), s.adf_pointer);
        EXPECT_EQ(bed.shown("EHSI", ehsi::GPS_BAR), s.gps_bar);
        EXPECT_EQ(bed.shown("EHSI", ehsi::NAV_BAR), !s.gps_bar);
    }
}

TEST(EhsiSharedState, BearingPointersGoWhenTheNdSeesTheBearingLost) {
    TestBed bed({"ND", "EHSI"});
    bed.set(VAR_ADF_VALID, 1).set(VAR_VOR2_VALID, 0).frame(0);
    EXPECT_TRUE(bed.shown("EHSI", ehsi::ADF_POINTER));
    EXPECT_FALSE(bed.shown("EHSI", ehsi::VOR2_POINTER));
    EXPECT_EQ(bed.element("EHSI", ehsi::VOR2_LEGEND).value, -1);
    bed.set(VAR_ADF_VALID, 0).set(VAR_VOR2_VALID, 1).frame(55);
    EXPECT_FALSE(bed.shown("EHSI", ehsi::ADF_POINTER));
    EXPECT_TRUE(bed.shown("EHSI", ehsi::VOR2_POINTER));
    EXPECT_EQ(bed.element("EHSI", ehsi::ADF_LEGEND).value, -1);
}

}  // namespace
