// SATT: the standby attitude indicator. Attitude sphere with roll pointer
// and sideslip bar, airspeed tape behind a fixed pointer, altitude tape with
// a rolling-drum readout, and the barometric setting in inches and in
// hectopascals, with a BARO knob and an STD button. No gauge callback: every
// element reads its own source variable. Most callbacks are the EADI's.
#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

// STD pressed once: standard pressure set; pressed again: latch cleared only.
s32 satt_std_latch = 0;

f64 HOSTCALL satt_baro_hpa_text_cb(ElementHeader* e);
f64 HOSTCALL satt_hpa_label_cb(ElementHeader* e);
int HOSTCALL satt_std_mouse(MousePoint* point, u32 flags);

namespace {

// Key events of the BARO knob and the standard-pressure setting.
constexpr u32 KEY_KOHLSMAN_DEC = 0x1015c;
constexpr u32 KEY_KOHLSMAN_INC = 0x1015b;
constexpr u32 KEY_KOHLSMAN_SET = 0x101f8;
// 1013.25 hPa in the sixteenths of a hectopascal the setting event takes
// (16213 / 16 = 1013.3125, the nearest step).
constexpr u32 STANDARD_PRESSURE_16THS_HPA = 16213;

const NonlinearityEntry satt_roll_arc[] = {
    {.point = {90, 92}, .value = -45},
    {.point = {167, 54}, .value = 0},
    {.point = {246, 91}, .value = 45},
};

StaticElement satt_background{  // 0: face with STD, CAGE, BARO, +, -
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1300, .position = {0, 0}, .image_flags = 0x3},
};

SpriteElement satt_attitude_sphere{  // 1
    .header = {.kind = ELEMENT_SPRITE, .bitmap = 0x1310, .position = {73, 54}, .reference = {160, 150},
               .failure = fail_20_3, .image_flags = 0x7},
    .source_y = var(0x4e),
    .scale_y = 3.8,
    .source_rotation = var(0x50),
    .scale_rotation = -1,
    .texture_scale_x = 1,
    .texture_scale_y = 1,
    .callback_y = pitch_clamp_cb,
};

StaticElement satt_aircraft_symbol{  // 2
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1320, .position = {113, 161}, .failure = fail_20_3,
               .image_flags = 0x7},
};

NeedleElement satt_roll_pointer{  // 3
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1330, .position = {167, 176}, .reference = {-98, 9},
               .failure = fail_20_3, .image_flags = 0x7},
    .source = var(0x4f),
    .nonlinearity = satt_roll_arc,
    .nonlinearity_count = 3,
    .max_degrees_per_tick = 6,
    .callback = roll_pointer_cb,
};

NeedleElement satt_sideslip_bar{  // 4
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1340, .position = {167, 176}, .reference = {-93, 13},
               .failure = fail_20_3, .image_flags = 0x7},
    .source = var(0x45),
    .nonlinearity = satt_roll_arc,
    .nonlinearity_count = 3,
    .max_degrees_per_tick = 6,
    .callback = slip_pointer_cb,
};

MovingElement satt_speed_tape{  // 5
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1350, .position = {23, 52}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x3d),
    .min_y = 0,
    .max_y = 450,
    .callback_y = speed_tape_cb,
};

MovingElement satt_alt_tape{  // 6
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1360, .position = {263, 55}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x4a),
    .min_y = 0,
    .max_y = 45700,
    .callback_y = alt_tape_cb,
};

StaticElement satt_alt_box{  // 7
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1370, .position = {235, 152}, .failure = fail_20_3,
               .image_flags = 0x7},
};

MovingElement satt_alt_drum_fine{  // 8
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1380, .position = {286, 157}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x4a),
    .min_y = 0,
    .max_y = 999.9,
    .callback_y = alt_drum_fine_cb,
};

MovingElement satt_alt_drum_hundreds{  // 9
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1390, .position = {271, 157}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x4a),
    .min_y = 0,
    .max_y = 1000,
    .callback_y = alt_drum_hundreds_cb,
};

MovingElement satt_alt_drum_thousands{  // 10
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1390, .position = {255, 157}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x4a),
    .min_y = 0,
    .max_y = 1000,
    .callback_y = alt_drum_thousands_cb,
};

MovingElement satt_alt_drum_ten_thousands{  // 11
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1400, .position = {239, 157}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source_y = var(0x4a),
    .min_y = 0,
    .max_y = 1000,
    .callback_y = alt_drum_ten_thousands_cb,
};

StaticElement satt_speed_pointer{  // 12
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1410, .position = {72, 152}, .failure = fail_20_3,
               .image_flags = 0x7},
};

StringElement satt_baro_inhg_text{  // 13
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {140, 278}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source = {var(0x4c), var(0), var(0)},
    .box_w = 75,
    .box_h = 30,
    .text_color = 0xe6b414,
    .background_color = 0x141414,
    .highlight_color = 0x5c5c5c,
    .font = "Courier New",
    .font_weight = 700,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 5,
    .callback = baro_inhg_text_cb,
};

StringElement satt_baro_in_label{  // 14
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {220, 283}, .failure = fail_20_3,
               .image_flags = 0x7},
    .box_w = 22,
    .box_h = 22,
    .text_color = 0xfafafa,
    .background_color = 0x78c8,
    .highlight_color = 0x10000,
    .font = "Courier New",
    .font_weight = 700,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 2,
    .callback = baro_in_label_cb,
};

StringElement satt_baro_hpa_text{  // 15
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {165, 26}, .failure = fail_20_3,
               .image_flags = 0x7},
    .source = {var(0x4b), var(0), var(0)},
    .box_w = 60,
    .box_h = 30,
    .text_color = 0xe6b414,
    .background_color = 0x141414,
    .highlight_color = 0x5c5c5c,
    .font = "Courier New",
    .font_weight = 700,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 4,
    .callback = satt_baro_hpa_text_cb,
};

StringElement satt_hpa_label{  // 16
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {226, 31}, .failure = fail_20_3,
               .image_flags = 0x7},
    .box_w = 33,
    .box_h = 22,
    .text_color = 0xfafafa,
    .background_color = 0x78c8,
    .highlight_color = 0x10000,
    .font = "Courier New",
    .font_weight = 700,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 3,
    .callback = satt_hpa_label_cb,
};

// BARO knob: left half down, right half up, repeating while held (the host
// sends the key events). STD button above the sphere.
MOUSERECT satt_mouse[] = {
    mouse_parent(),
    mouse_key(274, 276, 30, 54, CURSOR_DOWNARROW, MOUSE_LEFTREPEAT, KEY_KOHLSMAN_DEC),
    mouse_key(305, 276, 30, 54, CURSOR_UPARROW, MOUSE_LEFTREPEAT, KEY_KOHLSMAN_INC),
    mouse_cb(184, 0, 80, 22, CURSOR_HAND, MOUSE_LEFTSINGLE, satt_std_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<17> satt_chain{
    &satt_gauge,
    {
        &satt_background.header,             // 0
        &satt_attitude_sphere.header,        // 1
        &satt_aircraft_symbol.header,        // 2
        &satt_roll_pointer.header,           // 3
        &satt_sideslip_bar.header,           // 4
        &satt_speed_tape.header,             // 5
        &satt_alt_tape.header,               // 6
        &satt_alt_box.header,                // 7
        &satt_alt_drum_fine.header,          // 8
        &satt_alt_drum_hundreds.header,      // 9
        &satt_alt_drum_thousands.header,     // 10
        &satt_alt_drum_ten_thousands.header, // 11
        &satt_speed_pointer.header,          // 12
        &satt_baro_inhg_text.header,         // 13
        &satt_baro_in_label.header,          // 14
        &satt_baro_hpa_text.header,          // 15
        &satt_hpa_label.header,              // 16
    },
};

}  // namespace

GaugeHeader satt_gauge = make_gauge_header("SATT", satt_chain.head, 330, satt_mouse, nullptr);

f64 HOSTCALL satt_baro_hpa_text_cb(ElementHeader* e) {
    // Four characters of the fixed-point text: 1013.25 reads "1013", a
    // setting below 1000 hPa keeps its point ("998.").
    f64 v = source_value(e);
    format_text_std(as_string(e), "%04f", v);
    return v;
}

f64 HOSTCALL satt_hpa_label_cb(ElementHeader* e) {
    set_text(as_string(e), "hPa");
    return decision_height;
}

int HOSTCALL satt_std_mouse(MousePoint*, u32) {
    if (satt_std_latch == 0) {
        satt_std_latch = 1;
        trigger_key_event(KEY_KOHLSMAN_SET, STANDARD_PRESSURE_16THS_HPA);
    } else {
        satt_std_latch = 0;
    }
    return 1;
}
