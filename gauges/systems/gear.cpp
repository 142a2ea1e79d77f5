// GEAR: the landing-gear panel. Three columns of lights, left, nose and
// right gear, each an amber door light over a green gear-down light over a
// red gear-unsafe light; the gear handle, drawn down or up; the legends
// LANDING GEAR, DN, UP, LOCK RELEASE and TEST. A click anywhere on the panel
// sends the gear key event.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

// The gauge's own records, in the order the gauge callback binds them. The
// lights read these, not element variables.
MODULE_VAR gear_left_position = var(VAR_GEAR_LEFT);    // 0 up .. 16383 down
MODULE_VAR gear_right_position = var(VAR_GEAR_RIGHT);
MODULE_VAR gear_nose_position = var(VAR_GEAR_NOSE);
MODULE_VAR gear_handle = var(VAR_GEAR_HANDLE);           // non-zero: handle down

MODULE_VAR* const gear_vars[] = {&gear_left_position, &gear_right_position, &gear_nose_position, &gear_handle};

constexpr f64 LIT = 0.0;     // the light's one frame
constexpr f64 DARK = -1.0;   // hidden

// Where each light comes on along the gear's travel (0 up .. 16383 down).
// The doors open as soon as the gear leaves its bay and close only once it is
// well down; the gear is unsafe between just out of the bay and locked down.
constexpr f64 DOOR_OPEN_FROM = 10;
constexpr f64 DOOR_CLOSED_FROM = 16000;
constexpr f64 UNSAFE_FROM = 50;
constexpr f64 LOCKED_DOWN_ABOVE = 15500;

f64 door_light(f64 p) { return DOOR_OPEN_FROM < p && p < DOOR_CLOSED_FROM ? LIT : DARK; }
f64 down_light(f64 p) { return p > LOCKED_DOWN_ABOVE ? LIT : DARK; }
f64 unsafe_light(f64 p) { return UNSAFE_FROM < p && p < LOCKED_DOWN_ABOVE ? LIT : DARK; }

}  // namespace

// ---------------------------------------------------------------------------
// Element callbacks

f64 HOSTCALL gear_left_door_cb(ElementHeader*) { return door_light(gear_left_position.value); }
f64 HOSTCALL gear_left_down_cb(ElementHeader*) { return down_light(gear_left_position.value); }
f64 HOSTCALL gear_left_unsafe_cb(ElementHeader*) { return unsafe_light(gear_left_position.value); }
f64 HOSTCALL gear_nose_door_cb(ElementHeader*) { return door_light(gear_nose_position.value); }
f64 HOSTCALL gear_nose_down_cb(ElementHeader*) { return down_light(gear_nose_position.value); }
f64 HOSTCALL gear_nose_unsafe_cb(ElementHeader*) { return unsafe_light(gear_nose_position.value); }
f64 HOSTCALL gear_right_door_cb(ElementHeader*) { return door_light(gear_right_position.value); }
f64 HOSTCALL gear_right_down_cb(ElementHeader*) { return down_light(gear_right_position.value); }
f64 HOSTCALL gear_right_unsafe_cb(ElementHeader*) { return unsafe_light(gear_right_position.value); }

// Frame 0 handle down, frame 1 handle up: the handle shows what the pilot
// selected, wherever the gear itself is.
f64 HOSTCALL gear_handle_icon_cb(ElementHeader*) { return gear_handle.value != 0 ? 0.0 : 1.0; }

// ---------------------------------------------------------------------------
// Gauge callback

void HOSTCALL gear_gauge_cb(GaugeHeader*, s32 service, u32) {
    bind_and_refresh(service, gear_vars);
}

// ---------------------------------------------------------------------------
// Elements

namespace {

constexpr IconElement light(u32 bitmap, Point position, ElementCallback cb) {
    return {
        .header = {.kind = ELEMENT_ICON, .bitmap = bitmap, .position = position, .failure = fail_20_3,
                   .image_flags = IMAGE_SYMBOL},
        .switch_type = 0,
        .frames = 1,
        .callback = cb,
    };
}

StaticElement gear_background = picture(0x200, {0, 0}, IMAGE_TRANSPARENT, nullptr);

// The legends, lit under the panel lights.
IconElement gear_lights = icon(0x2230, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

// Frames: down, up.
IconElement gear_handle_icon = icon(0x210, {46, 52}, VAR_NONE, 2, gear_handle_icon_cb, IMAGE_OVERLAY, nullptr);

IconElement gear_left_door = light(0x220, {12, 17}, gear_left_door_cb);       // L DOOR, amber
IconElement gear_left_down = light(0x230, {12, 30}, gear_left_down_cb);       // LEFT, green
IconElement gear_left_unsafe = light(0x240, {12, 44}, gear_left_unsafe_cb);   // LEFT, red
IconElement gear_nose_door = light(0x250, {41, 17}, gear_nose_door_cb);       // N DOOR, amber
IconElement gear_nose_down = light(0x260, {41, 30}, gear_nose_down_cb);       // NOSE, green
IconElement gear_nose_unsafe = light(0x270, {41, 44}, gear_nose_unsafe_cb);   // NOSE, red
IconElement gear_right_door = light(0x280, {70, 17}, gear_right_door_cb);     // R DOOR, amber
IconElement gear_right_down = light(0x290, {70, 30}, gear_right_down_cb);     // RIGHT, green
IconElement gear_right_unsafe = light(0x300, {70, 44}, gear_right_unsafe_cb); // RIGHT, red

MOUSERECT gear_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 105, 160, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10022),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain gear_chain{&gear_gauge,
                            {&gear_background.header, &gear_lights.header, &gear_handle_icon.header,
                             &gear_left_door.header, &gear_left_down.header, &gear_left_unsafe.header,
                             &gear_nose_door.header, &gear_nose_down.header, &gear_nose_unsafe.header,
                             &gear_right_door.header, &gear_right_down.header, &gear_right_unsafe.header}};

}  // namespace

GaugeHeader gear_gauge = make_gauge_header("GEAR", gear_chain.head, 107, gear_mouse, gear_gauge_cb);
