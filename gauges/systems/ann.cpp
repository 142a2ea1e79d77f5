// ANN: the annunciator row, 22 caution lamps. Each lamp lights (its one
// frame) or stays dark (hidden, the unlit lamp of the background shows) by a
// rule on one simulator value; several lamps light while an engine is not
// running, which the panel reads from its own records of the two engines.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

// The gauge's records, in the order the gauge callback binds them.
MODULE_VAR ann_engine1_running = var(VAR_ENGINE1_RUNNING);   // non-zero once engine 1 has started
MODULE_VAR ann_engine2_running = var(VAR_ENGINE2_RUNNING);
MODULE_VAR* const ann_records[] = {&ann_engine1_running, &ann_engine2_running};

constexpr f64 LIT = 1.0;
constexpr f64 DARK = -1.0;

// OIL PRESS lights at 10 psi and below.
constexpr f64 OIL_PSI_PER_UNIT = 0.0000738525390625;
constexpr f64 OIL_PRESSURE_LOW = 10;

// HYD PRESS lights below 20 on the 0..100 scale of the pressure bars.
constexpr f64 HYD_PRESSURE_LOW = 20;

// FUEL PRESS lights while the engine's fuel flow is below 5.
constexpr f64 FUEL_FLOW_LOW = 5;

constexpr f64 PARKING_BRAKE_SET_ABOVE = 10000;

f64 lit_if(bool lit) { return lit ? LIT : DARK; }

}  // namespace

// ---------------------------------------------------------------------------
// Element callbacks

f64 HOSTCALL ann_oil_pressure_low_cb(ElementHeader* e) {
    return source_value(e) * OIL_PSI_PER_UNIT > OIL_PRESSURE_LOW ? DARK : LIT;
}

f64 HOSTCALL ann_switch_off_cb(ElementHeader* e) { return lit_if(source_value(e) == 0); }

f64 HOSTCALL ann_both_engines_off_cb(ElementHeader*) {
    return lit_if(ann_engine1_running.value == 0 && ann_engine2_running.value == 0);
}

f64 HOSTCALL ann_engine1_off_cb(ElementHeader*) { return lit_if(ann_engine1_running.value == 0); }
f64 HOSTCALL ann_engine2_off_cb(ElementHeader*) { return lit_if(ann_engine2_running.value == 0); }
f64 HOSTCALL ann_below_5_cb(ElementHeader* e) { return lit_if(source_value(e) < FUEL_FLOW_LOW); }

f64 HOSTCALL ann_below_20_cb(ElementHeader* e) {
    return lit_if(source_value(e) * 0.00006103515625 * 25 < HYD_PRESSURE_LOW);
}

f64 HOSTCALL ann_parking_brake_cb(ElementHeader* e) { return lit_if(source_value(e) > PARKING_BRAKE_SET_ABOVE); }

// ---------------------------------------------------------------------------
// Gauge callback

void HOSTCALL ann_gauge_cb(GaugeHeader*, s32 service, u32) {
    bind_and_refresh(service, ann_records);
}

// ---------------------------------------------------------------------------
// Elements

namespace {

constexpr IconElement lamp(u32 bitmap, Point position, VarId variable, ElementCallback cb) {
    return {
        .header = {.kind = ELEMENT_ICON, .bitmap = bitmap, .position = position, .failure = fail_20_3,
                   .image_flags = IMAGE_SYMBOL},
        .source = var(variable),
        .switch_type = 0,
        .frames = 1,
        .callback = cb,
    };
}

StaticElement ann_background = picture(0x1900, {0, 0}, IMAGE_TRANSPARENT, nullptr);

IconElement ann_lamps[] = {
    lamp(0x1910, {141, 65}, VAR_OIL_P_ANN_L, ann_oil_pressure_low_cb),   // 1  #1 ENG OIL PRESS
    lamp(0x1920, {246, 65}, VAR_OIL_P_ANN_R, ann_oil_pressure_low_cb),   // 2  #2 ENG OIL PRESS
    lamp(0x1930, {2, 13}, VAR_PITOT_HEAT_SWITCH, ann_switch_off_cb),             // 3  PITOT HEAT 1 & 2
    lamp(0x1940, {36, 52}, VAR_OIL_P_ANN_L, ann_both_engines_off_cb),    // 4  BRAKE PRESS
    lamp(0x1950, {71, 36}, VAR_ANN_LAMP_5, panel_lights_icon_cb),       // 5  ICE DETECT
    lamp(0x1960, {71, 52}, VAR_ANN_LAMP_6, panel_lights_icon_cb),       // 6  DE ICE PRESS
    lamp(0x1970, {106, 0}, VAR_ENGINE_OFF_LAMPS, ann_engine1_off_cb),         // 7  #1 DC GEN
    lamp(0x1980, {106, 13}, VAR_ENGINE_OFF_LAMPS, ann_engine2_off_cb),        // 8  #2 DC GEN
    lamp(0x1990, {175, 0}, VAR_FF_L, ann_below_5_cb),             // 9  #1 FUEL PRESS
    lamp(0x2000, {210, 0}, VAR_FF_R, ann_below_5_cb),             // 10 #2 FUEL PRESS
    lamp(0x2010, {175, 13}, VAR_FF_L, ann_engine1_off_cb),        // 11 #1 AC GEN
    lamp(0x2020, {210, 13}, VAR_FF_L, ann_engine2_off_cb),        // 12 #2 AC GEN
    lamp(0x2030, {175, 30}, VAR_FF_L, ann_engine1_off_cb),        // 13 #1 BLEED
    lamp(0x2050, {175, 42}, VAR_FF_L, ann_engine1_off_cb),        // 14 #1 TRU
    lamp(0x2040, {210, 30}, VAR_FF_L, ann_engine2_off_cb),        // 15 #2 BLEED
    lamp(0x2060, {210, 42}, VAR_FF_L, ann_engine2_off_cb),        // 16 #2 TRU
    lamp(0x2070, {281, 26}, VAR_HYD_PRESS_1, ann_below_20_cb),            // 17 #1 HYD PRESS
    lamp(0x2080, {316, 26}, VAR_HYD_PRESS_2, ann_below_20_cb),            // 18 #2 HYD PRESS
    lamp(0x2090, {285, 39}, VAR_FF_L, ann_engine1_off_cb),        // 19 #1 PUMP
    lamp(0x2100, {319, 39}, VAR_FF_L, ann_engine2_off_cb),        // 20 #2 PUMP
    lamp(0x2110, {350, 26}, VAR_PARKING_BRAKE, ann_parking_brake_cb),      // 21 PARKING BRAKE
    lamp(0x2120, {350, 65}, VAR_ANN_LAMP_22, panel_lights_icon_cb),      // 22 MASTER CAUTION
};

MOUSERECT ann_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain ann_chain{
    &ann_gauge,
    {&ann_background.header, &ann_lamps[0].header, &ann_lamps[1].header, &ann_lamps[2].header,
     &ann_lamps[3].header, &ann_lamps[4].header, &ann_lamps[5].header, &ann_lamps[6].header, &ann_lamps[7].header,
     &ann_lamps[8].header, &ann_lamps[9].header, &ann_lamps[10].header, &ann_lamps[11].header,
     &ann_lamps[12].header, &ann_lamps[13].header, &ann_lamps[14].header, &ann_lamps[15].header,
     &ann_lamps[16].header, &ann_lamps[17].header, &ann_lamps[18].header, &ann_lamps[19].header,
     &ann_lamps[20].header, &ann_lamps[21].header}};

}  // namespace

GaugeHeader ann_gauge = make_gauge_header("ANN", ann_chain.head, 380, ann_mouse, ann_gauge_cb);
