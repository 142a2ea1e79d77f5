// ND: the navigation display. The upper arc of a compass rose, centred near
// the bottom edge, turns with the heading; over it the heading bug, the ADF
// and VOR2 bearing pointers, the track line, and around the aircraft symbol a
// small course arrow with its deviation bar: hollow for a NAV station far off
// or not a localizer, filled for a localizer within reach, hollow again for a
// GPS waypoint. At the right the glide-slope scale and a hollow or filled
// diamond. Texts: heading and course at the top, wind, true airspeed and
// ground speed at the left, the GPS waypoint and its distance at the top
// right, the two DME distances along the bottom. No map, no range: the rose
// and its symbols are fixed.
//
// The gauge callback (nd_logic.cpp) refreshes the records these callbacks
// read and decides which bar and diamond are drawn.
#include "gauges/navigation/navigation.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement nd_background = picture(0x400, {0, 0}, IMAGE_ERASE, nullptr);  // 0: black screen

SpriteElement nd_rose = sprite(0x410, {0, 0}, {157, 224}, VAR_HEADING, nd_rose_cb);  // 1: rose with N, E, S, W and a label every 30 degrees
SpriteElement nd_heading_bug = sprite(0x420, {0, 0}, {151, 224}, VAR_SELECTED_HEADING, nd_heading_bug_cb);  // 2: at the rim
SpriteElement nd_adf_pointer = sprite(0x430, {0, 0}, {151, 224}, VAR_ADF_BEARING, nd_bearing_pointer_cb);  // 3: white, single bar with circle
SpriteElement nd_vor2_pointer = sprite(0x440, {0, 0}, {151, 224}, VAR_VOR2_BEARING, nd_bearing_pointer_cb);  // 4: green, double bar with circle
SpriteElement nd_course_arrow = sprite(0x450, {102, 150}, {153, 198}, VAR_COURSE, nd_course_rotation_cb);  // 5: with four deviation dots
SpriteElement nd_nav_bar_hollow = sprite(0x460, {92, 125}, {155, 198}, VAR_COURSE, nd_course_rotation_cb, {VAR_COURSE_DEVIATION, -0.3700787401574803, nd_nav_deviation_cb});  // 6: full NAV deviation (127) moves the bar 47 px
SpriteElement nd_nav_bar_filled = sprite(0x470, {92, 125}, {155, 198}, VAR_COURSE, nd_course_rotation_cb, {VAR_COURSE_DEVIATION, -0.3700787401574803, nd_nav_deviation_cb});  // 7
SpriteElement nd_track_line = sprite(0x480, {0, 0}, {151, 224}, VAR_TRACK, nd_track_line_cb);  // 8: from the centre to the rim

IconElement nd_gs_scale =
    icon(0x490, {283, 112}, VAR_GS_RECEIVED, 1, glideslope_scale_icon_cb);  // 9: four circles and a centre bar

SliderElement nd_gs_diamond_hollow =
    slider_y(0x500, {286, 148}, VAR_GS_DEVIATION, 0.3937, pass_y_value_cb);  // 10: magenta; full deviation (127) moves it 50 px

SliderElement nd_gs_diamond_filled = slider_y(0x510, {286, 148}, VAR_GS_DEVIATION, 0.3937, pass_y_value_cb);  // 11

StringElement nd_heading_text =
    text({137, 0}, 36, 18, 3, COURIER_ON_NAVY, 0xffffff, nd_heading_readout_cb, {VAR_HEADING});  // 12

StringElement nd_gs_text =
    text({40, 189}, 27, 23, 3, COURIER_ON_NAVY, 0xfafafa, nd_gs_readout_cb, {VAR_GROUND_SPEED});  // 13: ground speed, kt

StringElement nd_tas_text = text({40, 173}, 27, 23, 3, COURIER_ON_NAVY, 0xffffff, nd_tas_readout_cb,
                                 {VAR_GROUND_SPEED});  // 14: true airspeed, kt (the source is not read)

StringElement nd_wind_text =
    text({40, 153}, 27, 23, 3, COURIER_ON_NAVY, 0xffffff, nd_wind_speed_cb, {VAR_WIND_DIRECTION, VAR_WIND_SPEED});  // 15: wind speed, kt

NeedleElement nd_wind_arrow{  // 16: where the wind blows to, relative to the nose
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x520, .position = {20, 160}, .reference = {5, 15},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_WIND_DIRECTION),
    .max_degrees_per_tick = 6,
    .callback = nd_wind_arrow_cb,
};

StringElement nd_dme1 = text({43, 227}, 45, 20, 5, COURIER_ON_NAVY, 0xfafafa, dme_distance_cb, {VAR_DME1});  // 17
StringElement nd_dme2 = text({238, 227}, 45, 20, 5, COURIER_ON_NAVY, 0xfafafa, dme_distance_cb, {VAR_DME2});  // 18
StringElement nd_course_text = text({31, 0}, 27, 18, 3, COURIER_ON_NAVY, 0xffffff, degrees_readout_cb, {VAR_COURSE});  // 19

StringElement nd_waypoint_distance =
    text({235, 18}, 70, 20, 7, COURIER_ON_NAVY, 0x8c00f0, nd_waypoint_distance_cb, {VAR_GPS_DISTANCE});  // 20: GPS, NM

StringElement nd_waypoint_id =
    text({255, 0}, 50, 20, 5, COURIER_ON_NAVY, 0x8c00f0, nd_waypoint_id_cb, {VAR_GPS_IDENT});  // 21: GPS waypoint identifier

SpriteElement nd_gps_bar = sprite(0x460, {92, 125}, {155, 198}, VAR_COURSE, nd_course_rotation_cb, {VAR_GPS_DEVIATION, -47, nd_gps_deviation_cb});  // 22: hollow; full GPS deviation (1) moves it 47 px

StaticElement nd_aircraft_symbol = picture(0x530, {143, 192});  // 23
IconElement nd_adf_legend = icon(0x540, {3, 213}, VAR_ADF_VALID, 1, bearing_legend_icon_cb);  // 24
IconElement nd_vor2_legend = icon(0x550, {247, 215}, VAR_VOR2_VALID, 1, bearing_legend_icon_cb);  // 25

MOUSERECT nd_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<nd::ELEMENT_COUNT> nd_chain{
    &nd_gauge,
    {
        &nd_background.header,          // 0
        &nd_rose.header,                // 1
        &nd_heading_bug.header,         // 2
        &nd_adf_pointer.header,         // 3
        &nd_vor2_pointer.header,        // 4
        &nd_course_arrow.header,        // 5
        &nd_nav_bar_hollow.header,      // 6
        &nd_nav_bar_filled.header,      // 7
        &nd_track_line.header,          // 8
        &nd_gs_scale.header,            // 9
        &nd_gs_diamond_hollow.header,   // 10
        &nd_gs_diamond_filled.header,   // 11
        &nd_heading_text.header,        // 12
        &nd_gs_text.header,             // 13
        &nd_tas_text.header,            // 14
        &nd_wind_text.header,           // 15
        &nd_wind_arrow.header,          // 16
        &nd_dme1.header,                // 17
        &nd_dme2.header,                // 18
        &nd_course_text.header,         // 19
        &nd_waypoint_distance.header,   // 20
        &nd_waypoint_id.header,         // 21
        &nd_gps_bar.header,             // 22
        &nd_aircraft_symbol.header,     // 23
        &nd_adf_legend.header,          // 24
        &nd_vor2_legend.header,         // 25
    },
};

f64 rotation_value(ElementHeader* e) { return as<SpriteElement>(e)->source_rotation.value; }

// Ground speed and true airspeed read as a right-aligned three-digit number.
void format_knots(StringElement* s, f64 knots) {
    if (knots < 10)
        format_text(s, "  %1d", trunc_i32(knots));
    else if (knots < 100)
        format_text(s, " %2d", trunc_i32(knots));
    else
        format_text(s, "%3d", trunc_i32(knots));
}

// Metres per second to knots.
constexpr f64 MPS_TO_KT = 1.944012441679627;

// Bits of nav_station_bits that give the NAV bar a usable deviation.
constexpr u32 NAV_STATION_USABLE = NAV_STATION_LOCALIZER | 0x04 | 0x02 | 0x01;

}  // namespace

GaugeHeader nd_gauge = make_gauge_header("ND", nd_chain.head, 307, nd_mouse, nd_gauge_cb);

// ---------------------------------------------------------------------------
// Rose and symbols. The constants differ on purpose and each lines its own
// artwork up with the lubber mark: 359 for the rose, 360 for the heading bug,
// 358 for the course symbols.

f64 HOSTCALL nd_rose_cb(ElementHeader* e) { return 359 - rotation_value(e); }

f64 HOSTCALL nd_heading_bug_cb(ElementHeader* e) { return 360 - heading_deg.value + rotation_value(e); }

f64 HOSTCALL nd_bearing_pointer_cb(ElementHeader* e) { return rotation_value(e); }

f64 HOSTCALL nd_course_rotation_cb(ElementHeader* e) {
    f64 angle = 359 - heading_deg.value + rotation_value(e) - 1;
    return angle >= 360 ? angle - 360 : angle;
}

// Without a usable station the bar lies at full scale; the gauge callback
// decides whether it is drawn at all.
f64 HOSTCALL nd_nav_deviation_cb(ElementHeader* e) {
    return (var_bits(nav_station_bits) & NAV_STATION_USABLE) != 0 ? source_value(e) : -127;
}

f64 HOSTCALL nd_gps_deviation_cb(ElementHeader* e) { return source_value(e); }

// The track angle arrives in radians.
f64 HOSTCALL nd_track_line_cb(ElementHeader* e) {
    f64 angle = rotation_value(e) * 57.29577951471995 + (359 - heading_deg.value) + 1;
    return angle >= 360 ? angle - 360 : angle;
}

// The wind direction is where the wind comes from, magnetic after the
// variation is taken off; the arrow points where it blows to.
f64 HOSTCALL nd_wind_arrow_cb(ElementHeader* e) {
    f64 angle = source_value(e) - nd_variation.value - 180 + (359 - heading_deg.value) + 1;
    return angle > 360 ? angle - 360 : angle;
}

// ---------------------------------------------------------------------------
// Texts

// The heading rounded to whole degrees, north reading 360, never 000.
f64 HOSTCALL nd_heading_readout_cb(ElementHeader* e) {
    f64 x = source_value(e) + 0.5;
    if ((x >= 0 && x < 1) || x >= 360)
        x = 360;
    format_text(as_string(e), "%03d", trunc_i32(x));
    return x >= 1 && x < 1.5 ? 1 : x;
}

f64 HOSTCALL nd_gs_readout_cb(ElementHeader* e) {
    f64 knots = source_value(e) * MPS_TO_KT;
    format_knots(as_string(e), knots);
    return knots;
}

f64 HOSTCALL nd_tas_readout_cb(ElementHeader* e) {
    f64 knots = nd_true_airspeed_kt;
    format_knots(as_string(e), knots);
    return knots;
}

// Writes the wind speed, rounded up from .6 of a knot; returns the wind
// direction after the variation.
f64 HOSTCALL nd_wind_speed_cb(ElementHeader* e) {
    StringElement* s = as_string(e);
    f64 direction = s->source[0].value - nd_variation.value + 0.4;
    if (direction > 360)
        direction -= 360;
    if (direction < 0)
        direction = 0;
    if (nd_no_wind.value != 0)
        set_text(s, "---");
    else
        format_text(s, "%3d", trunc_i32(s->source[1].value + 0.4));
    return direction;
}

// Tenths of a nautical mile. The whole part stops at 999 so that the text
// keeps its seven characters; the tenths still come from the true distance.
f64 HOSTCALL nd_waypoint_distance_cb(ElementHeader* e) {
    f64 d = source_value(e) * METRES_TO_NM;
    s32 tenths = trunc_i32(d * 10) % 10;
    f64 capped = d > 999 ? 999 : d;
    if (nd_gps_source.value != 0)
        format_text(as_string(e), "%3d.%1dNM", trunc_i32(capped), tenths);
    else
        set_text(as_string(e), " ----NM");
    return capped;
}

// A longer identifier is cut to the five characters of the field.
f64 HOSTCALL nd_waypoint_id_cb(ElementHeader* e) {
    StringElement* s = as_string(e);
    if (nd_gps_source.value != 0)
        format_text(s, "%5s", var_text(s->source[0]));
    else
        set_text(s, "-----");
    return source_value(e);
}
