// SATT: the standby attitude indicator. Attitude sphere with roll pointer
// and sideslip bar, airspeed tape behind a fixed pointer, altitude tape with
// a rolling-drum readout, and the barometric setting in inches and in
// hectopascals, with a BARO knob and an STD button. No gauge callback: every
// element reads its own source variable. Most callbacks are the EADI's.
#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

s32 satt_std_latch = 0;   // gauges/attitude/attitude.h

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

StaticElement satt_background = picture(0x1300, {0, 0}, IMAGE_OVERLAY, nullptr);  // 0: face with STD, CAGE, BARO, +, -

SpriteElement satt_attitude_sphere = sprite(0x1310, {73, 54}, {160, 150}, VAR_BANK_SIGNED, nullptr, {}, {VAR_PITCH, 3.8, pitch_clamp_cb});  // 1

StaticElement satt_aircraft_symbol = picture(0x1320, {113, 161});  // 2
NeedleElement satt_roll_pointer = needle(0x1330, {167, 176}, {-98, 9}, VAR_BANK, satt_roll_arc, roll_pointer_cb);  // 3
NeedleElement satt_sideslip_bar = needle(0x1340, {167, 176}, {-93, 13}, VAR_SIDESLIP, satt_roll_arc, slip_pointer_cb);  // 4
MovingElement satt_speed_tape = moving_y(0x1350, {23, 52}, VAR_AIRSPEED, 0, 450, speed_tape_cb);  // 5
MovingElement satt_alt_tape = moving_y(0x1360, {263, 55}, VAR_ALTITUDE, 0, 45700, alt_tape_cb);  // 6
StaticElement satt_alt_box = picture(0x1370, {235, 152});  // 7
MovingElement satt_alt_drum_fine = moving_y(0x1380, {286, 157}, VAR_ALTITUDE, 0, 999.9, alt_drum_fine_cb);  // 8
MovingElement satt_alt_drum_hundreds = moving_y(0x1390, {271, 157}, VAR_ALTITUDE, 0, 1000, alt_drum_hundreds_cb);  // 9
MovingElement satt_alt_drum_thousands = moving_y(0x1390, {255, 157}, VAR_ALTITUDE, 0, 1000, alt_drum_thousands_cb);  // 10

MovingElement satt_alt_drum_ten_thousands =
    moving_y(0x1400, {239, 157}, VAR_ALTITUDE, 0, 1000, alt_drum_ten_thousands_cb);  // 11

StaticElement satt_speed_pointer = picture(0x1410, {72, 152});  // 12

StringElement satt_baro_inhg_text =
    text({140, 278}, 75, 30, 5, COURIER_BOLD_ON_BLACK, 0xe6b414, baro_inhg_text_cb, {VAR_INHG});  // 13

StringElement satt_baro_in_label = text({220, 283}, 22, 22, 2, COURIER_BOLD_LABEL, 0xfafafa, baro_in_label_cb);  // 14

StringElement satt_baro_hpa_text =
    text({165, 26}, 60, 30, 4, COURIER_BOLD_ON_BLACK, 0xe6b414, satt_baro_hpa_text_cb, {VAR_HPA});  // 15

StringElement satt_hpa_label = text({226, 31}, 33, 22, 3, COURIER_BOLD_LABEL, 0xfafafa, satt_hpa_label_cb);  // 16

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

ElementChain<satt::ELEMENT_COUNT> satt_chain{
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
