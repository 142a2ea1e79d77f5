// EHSI: the electronic horizontal situation indicator. A compass rose turns
// under the lubber mark with the heading; over it the course pointer with its
// deviation bar and TO/FROM pointer, the heading bug, the ADF (single bar) and
// VOR2 (double bar) bearing pointers, and at the right the glide-slope scale
// and diamond. The texts give the selected heading, the identifier, frequency
// and distance of the station or waypoint flown, and the two DME distances.
//
// With the GPS/NAV switch at NAV the deviation bar and the station fields
// follow the NAV receiver; at GPS they follow the GPS waypoint. The EHSI reads
// the switch, the glide-slope flag and the two bearing flags from records the
// EADI and the ND refresh: without those gauges it stays on NAV and shows no
// glide-slope diamond and no bearing pointer.
#include "gauges/navigation/navigation.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

// ---------------------------------------------------------------------------
// Variable records, refreshed by the gauge callback in this order.

MODULE_VAR ehsi_to_from_flip = var(VAR_TO_FROM_FLIP);
MODULE_VAR ehsi_nav_received = var(VAR_NAV_RECEIVED);

namespace {

MODULE_VAR* const ehsi_records[] = {
    &heading_deg,         // 0x54, also refreshed by the ND
    &ehsi_to_from_flip,   // 0x355
    &ehsi_nav_received,   // 0x31
};

}  // namespace

// ---------------------------------------------------------------------------
// Element callbacks

f64 HOSTCALL ehsi_rose_cb(ElementHeader* e);
f64 HOSTCALL ehsi_course_pointer_cb(ElementHeader* e);
f64 HOSTCALL ehsi_nav_deviation_cb(ElementHeader* e);
f64 HOSTCALL ehsi_gps_deviation_cb(ElementHeader* e);
f64 HOSTCALL ehsi_deviation_rotation_cb(ElementHeader* e);
f64 HOSTCALL ehsi_to_from_cb(ElementHeader* e);
f64 HOSTCALL ehsi_heading_bug_cb(ElementHeader* e);
f64 HOSTCALL ehsi_hdg_label_cb(ElementHeader* e);
f64 HOSTCALL ehsi_station_id_cb(ElementHeader* e);
f64 HOSTCALL ehsi_frequency_cb(ElementHeader* e);
f64 HOSTCALL ehsi_distance_cb(ElementHeader* e);
f64 HOSTCALL ehsi_nm_label_cb(ElementHeader* e);

// ---------------------------------------------------------------------------
// The element chain, in drawing order; the gauge callback hides and shows
// elements by their place in it.

namespace {

StaticElement ehsi_background = picture(0x1000, {0, 0});  // 0: rose ticks, lubber mark, DME1, DME2 and the NM labels

NeedleElement ehsi_rose{  // 1
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1010, .position = {180, 104}, .reference = {86, 86},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_HEADING),
    .max_degrees_per_tick = 6,
    .callback = ehsi_rose_cb,
};

NeedleElement ehsi_course_pointer{  // 2: with its four deviation dots
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1020, .position = {180, 104}, .reference = {47, 73},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_COURSE),
    .max_degrees_per_tick = 6,
    .callback = ehsi_course_pointer_cb,
};

SpriteElement ehsi_nav_bar = sprite(0x1030, {94, 18}, {181, 105}, VAR_COURSE, ehsi_deviation_rotation_cb, {VAR_COURSE_DEVIATION, -0.3779527559055118, ehsi_nav_deviation_cb});  // 3: full NAV deviation (127) moves the bar 48 px
SpriteElement ehsi_gps_bar = sprite(0x1030, {94, 18}, {181, 105}, VAR_COURSE, ehsi_deviation_rotation_cb, {VAR_GPS_DEVIATION, -48, ehsi_gps_deviation_cb});  // 4: full GPS deviation (1) moves the bar 48 px

NeedleElement ehsi_to_from{  // 5: turns with the course, never slewed
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1040, .position = {181, 105}, .reference = {4, -22},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_COURSE),
    .max_degrees_per_tick = 0,
    .callback = ehsi_to_from_cb,
};

NeedleElement ehsi_heading_bug{  // 6
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1050, .position = {181, 105}, .reference = {15, -84},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_SELECTED_HEADING),
    .max_degrees_per_tick = 6,
    .callback = ehsi_heading_bug_cb,
};

IconElement ehsi_gs_scale = icon(0x1060, {284, 56}, VAR_GS_RECEIVED, 1, glideslope_scale_icon_cb);  // 7: five marks
SliderElement ehsi_gs_pointer = slider_y(0x1070, {281, 96}, VAR_GS_DEVIATION, 0.37, pass_y_value_cb);  // 8: the diamond
StaticElement ehsi_aircraft_symbol = picture(0x1080, {167, 92});  // 9
StringElement ehsi_hdg_label = text({10, 20}, 45, 15, 3, ARIAL_BOLD_LABEL, 0xfafafa, ehsi_hdg_label_cb);  // 10

StringElement ehsi_hdg_text =
    text({54, 12}, 45, 30, 3, COURIER_BOLD_LABEL, 0xe6b40f, degrees_readout_cb, {VAR_SELECTED_HEADING});  // 11: selected heading

StringElement ehsi_station_id = text({335, 25}, 85, 17, 5, ARIAL_BOLD_LABEL, 0xe6b40f, ehsi_station_id_cb, {VAR_NAV_IDENT, VAR_GPS_IDENT});  // 12: NAV station or GPS waypoint identifier

StringElement ehsi_frequency{  // 13: NAV frequency, MHz
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {335, 45}, .failure = fail_20_3,
               .image_flags = IMAGE_SYMBOL},
    .source = {var(VAR_NAV_FREQUENCY), var(VAR_NONE), var(VAR_NONE)},
    .box_w = 102,
    .box_h = 17,
    .text_color = 0xe6b40f,
    .background_color = 0x472e00,
    .highlight_color = 0x5c5c5c,
    .font = "Arial",
    .font_weight = 700,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 6,
    .callback = ehsi_frequency_cb,
};

StringElement ehsi_distance = text({335, 65}, 68, 17, 4, ARIAL_BOLD_LABEL, 0xe6b40f, ehsi_distance_cb, {VAR_DME1, VAR_GPS_DISTANCE});  // 14: to the station or waypoint, NM
StringElement ehsi_nm_label = text({403, 65}, 34, 17, 2, ARIAL_BOLD_LABEL, 0xfafafa, ehsi_nm_label_cb);  // 15

NeedleElement ehsi_adf_pointer{  // 16: single bar, bearing relative to the nose
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1090, .position = {181, 105}, .reference = {5, 80},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_ADF_BEARING),
    .max_degrees_per_tick = 6,
    .callback = pass_value_cb,
};

NeedleElement ehsi_vor2_pointer{  // 17: double bar, bearing relative to the nose
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1100, .position = {181, 105}, .reference = {5, 80},
               .failure = fail_20_3, .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_VOR2_BEARING),
    .max_degrees_per_tick = 6,
    .callback = pass_value_cb,
};

IconElement ehsi_adf_legend =
    icon(0x540, {10, 160}, VAR_ADF_VALID, 1, bearing_legend_icon_cb);  // 18: ADF with the single-bar symbol

IconElement ehsi_vor2_legend =
    icon(0x550, {370, 160}, VAR_VOR2_VALID, 1, bearing_legend_icon_cb);  // 19: VOR2 with the double-bar symbol

StringElement ehsi_dme1 = text({52, 186}, 65, 26, 5, COURIER_ON_NAVY, 0xfafafa, dme_distance_cb, {VAR_DME1});  // 20
StringElement ehsi_dme2 = text({345, 186}, 65, 26, 5, COURIER_ON_NAVY, 0xfafafa, dme_distance_cb, {VAR_DME2});  // 21

MOUSERECT ehsi_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<ehsi::ELEMENT_COUNT> ehsi_chain{
    &ehsi_gauge,
    {
        &ehsi_background.header,        // 0
        &ehsi_rose.header,              // 1
        &ehsi_course_pointer.header,    // 2
        &ehsi_nav_bar.header,           // 3
        &ehsi_gps_bar.header,           // 4
        &ehsi_to_from.header,           // 5
        &ehsi_heading_bug.header,       // 6
        &ehsi_gs_scale.header,          // 7
        &ehsi_gs_pointer.header,        // 8
        &ehsi_aircraft_symbol.header,   // 9
        &ehsi_hdg_label.header,         // 10
        &ehsi_hdg_text.header,          // 11
        &ehsi_station_id.header,        // 12
        &ehsi_frequency.header,         // 13
        &ehsi_distance.header,          // 14
        &ehsi_nm_label.header,          // 15
        &ehsi_adf_pointer.header,       // 16
        &ehsi_vor2_pointer.header,      // 17
        &ehsi_adf_legend.header,        // 18
        &ehsi_vor2_legend.header,       // 19
        &ehsi_dme1.header,              // 20
        &ehsi_dme2.header,              // 21
    },
};

// Angles on the rose run 0..359: a sum that reaches 360 comes round once.
// (Sums stay below 720 for headings and courses within 0..360.)
f64 wrap_once(f64 angle) { return angle >= 360 ? angle - 360 : angle; }

bool gps_source() { return nav_source_is_gps.value != 0; }
bool nav_station() { return ehsi_nav_received.value != 0; }

}  // namespace

GaugeHeader ehsi_gauge = make_gauge_header("EHSI", ehsi_chain.head, 452, ehsi_mouse, ehsi_gauge_cb);

// ---------------------------------------------------------------------------
// Gauge callback

void HOSTCALL ehsi_gauge_cb(GaugeHeader* gauge, s32 service, u32) {
    if (!bind_and_refresh(service, ehsi_records))
        return;

    ElementHeader* root = gauge_root(gauge);

    // One deviation bar, of the source the switch selects; none while the
    // NAV receiver has no station.
    show_if(root, ehsi::GPS_BAR, gps_source());
    show_if(root, ehsi::NAV_BAR, !gps_source() && nav_station());

    // The EADI refreshes the glide-slope flag, the ND the two bearing flags.
    show_if(root, ehsi::GS_POINTER, glideslope_available.value != 0);
    show_if(root, ehsi::ADF_POINTER, adf_available.value != 0);
    show_if(root, ehsi::VOR2_POINTER, vor2_available.value != 0);
}

// ---------------------------------------------------------------------------
// Rose and pointers. Everything but the rose is drawn relative to the nose:
// the heading is taken off.

f64 HOSTCALL ehsi_rose_cb(ElementHeader* e) { return 360 - source_value(e); }

f64 HOSTCALL ehsi_course_pointer_cb(ElementHeader* e) { return wrap_once(359 - heading_deg.value + source_value(e)); }

// With no station the bar lies at full scale left, as the receiver's needle
// would; the gauge callback keeps it hidden then.
f64 HOSTCALL ehsi_nav_deviation_cb(ElementHeader* e) { return nav_station() ? source_value(e) : -127; }

f64 HOSTCALL ehsi_gps_deviation_cb(ElementHeader* e) { return source_value(e); }

f64 HOSTCALL ehsi_deviation_rotation_cb(ElementHeader* e) {
    return wrap_once(359 - heading_deg.value + as<SpriteElement>(e)->source_rotation.value);
}

f64 HOSTCALL ehsi_to_from_cb(ElementHeader* e) {
    f64 angle = 359 - heading_deg.value + source_value(e);
    if (ehsi_to_from_flip.value == 1)
        angle += 180;   // FROM: the arrow points back along the course
    return wrap_once(angle);
}

// The bug's artwork points down: half a turn puts it at the rim above the
// selected heading.
f64 HOSTCALL ehsi_heading_bug_cb(ElementHeader* e) {
    return wrap_once(359 - heading_deg.value + source_value(e) + 180);
}

f64 HOSTCALL bearing_legend_icon_cb(ElementHeader* e) { return source_value(e) != 0 ? 0 : -1; }

// ---------------------------------------------------------------------------
// Texts

f64 HOSTCALL ehsi_hdg_label_cb(ElementHeader* e) {
    set_text(as_string(e), "HDG");
    return 0;
}

f64 HOSTCALL ehsi_nm_label_cb(ElementHeader* e) {
    set_text(as_string(e), "NM");
    return 0;
}

f64 HOSTCALL degrees_readout_cb(ElementHeader* e) {
    f64 v = source_value(e);
    format_text(as_string(e), "%03d", trunc_i32(v));
    return v;
}

// A GPS waypoint fills the five characters; a NAV identifier (up to four
// letters) sits after a blank. A longer identifier is cut to the field.
f64 HOSTCALL ehsi_station_id_cb(ElementHeader* e) {
    StringElement* s = as_string(e);
    if (gps_source())
        format_text(s, "%5s", var_text(s->source[1]));
    else if (nav_station())
        format_text(s, " %4s", var_text(s->source[0]));
    else
        set_text(s, "-----");
    return s->source[0].value;
}

// The receiver hands the frequency as four BCD digits without the leading 1:
// 0x1095 is 110.95 MHz.
f64 HOSTCALL ehsi_frequency_cb(ElementHeader* e) {
    u32 bcd = source_bits(e) & 0xffff;
    f64 mhz = 100 + 10 * ((bcd >> 12) & 0xf) + ((bcd >> 8) & 0xf) + 0.1 * ((bcd >> 4) & 0xf) + 0.01 * (bcd & 0xf);
    format_text_std(as_string(e), "%.2f", mhz);
    return mhz;
}

// Tenths below 100 NM ("99.9", truncated, never rounded up to a misleading
// 100.0), whole miles from 100 on. The field holds four characters: from
// 1000 NM the blank goes, and the largest distance it shows is 9999.
f64 HOSTCALL ehsi_distance_cb(ElementHeader* e) {
    StringElement* s = as_string(e);
    f64 d = 0;
    if (gps_source())
        d = s->source[1].value * METRES_TO_NM;
    else if (nav_station())
        d = s->source[0].value;
    s32 tenths = trunc_i32(d * 10) % 10;
    if (d >= 1000)
        format_text(s, "%4d", d >= 9999 ? 9999 : trunc_i32(d));
    else if (d >= 100)
        format_text(s, " %3d", trunc_i32(d));
    else if (!gps_source() && !nav_station())
        set_text(s, "--.-");
    else if (d < 0)
        set_text(s, "--.-");
    else
        format_text(s, "%2d.%1d", trunc_i32(d), tenths);
    return s->source[0].value;
}

// A DME reads 0.1 to 199.9 NM; anything else (no station, out of range) is
// shown as dashes.
f64 HOSTCALL dme_distance_cb(ElementHeader* e) {
    f64 v = source_value(e);
    if (v > 0 && v <= 199.9)
        format_text(as_string(e), "%3d.%1d", trunc_i32(v), trunc_i32(v * 10) % 10);
    else
        set_text(as_string(e), "---.-");
    return v;
}
