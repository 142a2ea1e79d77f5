// The aircraft's autopilot modes, layered over the simulator's own autopilot:
// ALT (hold the altitude it was engaged at), ALT SEL (climb or descend to the
// preselected altitude, then level off into ALT) with its vertical speed,
// and the HDG button. The AP1 panel's buttons, altitude knob and pitch wheel,
// and the AP2 heading knob, drive it; the AP1 gauge callback runs its frame
// steps. The modes shared with the EADI live in module/cockpit_state.h.
#pragma once

#include "host/panel.h"
#include "module/cockpit_state.h"

// ---------------------------------------------------------------------------
// AP1's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace ap1 {
enum Element : u32 {
    BACKGROUND,
    LIGHTS,
    PM_ML_MARK,
    AP_LAMP,
    FD_LAMP,
    ELEMENT_COUNT
};
}  // namespace ap1

// ---------------------------------------------------------------------------
// AP2's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace ap2 {
enum Element : u32 {
    BACKGROUND,
    LIGHTS,
    HDG_KNOB,
    COURSE_POINTER,
    ELEMENT_COUNT
};
}  // namespace ap2

// The simulator's variables the AP1 gauge callback reads every frame, besides
// the altitude record (0x4a) it shares with the EADI.
extern MODULE_VAR ap_hold_engaged_var;    // 0x6c host altitude hold engaged (non-zero)
extern MODULE_VAR ap_altitude_set_var;    // 0x6d host autopilot altitude, ft
extern MODULE_VAR ap_heading_bug_var;     // 0x6b host selected heading, degrees
extern MODULE_VAR ap_vs_set_var;          // 0x78 host autopilot vertical speed, ft/min
extern MODULE_VAR ap_speed_var;           // 0x340 aircraft speed, m/s

// The autopilot's own state (module-wide, never reset).
extern f64 ap_alt_preselect_last;   // the preselect after the previous knob step, ft
extern s32 ap_hdg_engaged;          // HDG button state, 0 or 1
extern s32 ap_preselect_loaded;     // the preselect was taken from the host once
extern f64 ap_vs_target;            // vertical speed ALT SEL flies, ft/min
extern f64 ap_vs_sent;              // vertical speed last sent to the host, ft/min
extern s32 ap_was_engaged;          // 1 while the AP lamp has seen the autopilot engaged; its fall
                                    // to 0 is the moment the disconnect warning sounds

// Key events the mode logic sends.
constexpr u32 KEY_AP_ALT_HOLD_ON = 0x10110;
constexpr u32 KEY_AP_ALT_HOLD_OFF = 0x10118;
constexpr u32 KEY_AP_ALT_VAR_SET = 0x1024c;
constexpr u32 KEY_AP_VS_VAR_SET = 0x101f4;
constexpr u32 KEY_HEADING_BUG_SET = 0x101fa;
constexpr u32 KEY_AP_HDG_HOLD_ON = 0x1010f;
constexpr u32 KEY_AP_HDG_HOLD_OFF = 0x10117;
constexpr u32 KEY_AP_VS_NOSE_DN = 0x10167;
constexpr u32 KEY_AP_VS_NOSE_UP = 0x10166;

// The preselect knob's range, feet.
constexpr f64 AP_PRESELECT_MIN = 0.0;
constexpr f64 AP_PRESELECT_MAX = 50000.0;

// Frame steps, run by the AP1 gauge callback in this order after it has
// refreshed its records.
void ap_update_vertical_modes();
void ap_sync_heading_target();
void ap_update_vs_target();

// The vertical speed ALT SEL flies at `speed_ms` metres per second, climbing
// when `vs_setting` is positive and descending when negative; `previous`
// when the host's vertical speed is 0.
f64 ap_computed_vs(f64 speed_ms, f64 vs_setting, f64 previous);

// After an altitude-knob step: tells the host the new altitude (or, in ALT,
// the current one) and re-arms ALT SEL on a changed preselect.
void ap_apply_preselect();

// The pilot's operations on the AP1 panel.
int HOSTCALL ap1_alt_sel_mouse(MousePoint* point, u32 flags);
int HOSTCALL ap1_alt_mouse(MousePoint* point, u32 flags);
int HOSTCALL ap1_vs_mouse(MousePoint* point, u32 flags);
int HOSTCALL ap1_hdg_mouse(MousePoint* point, u32 flags);
int HOSTCALL ap1_nose_dn_mouse(MousePoint* point, u32 flags);
int HOSTCALL ap1_nose_up_mouse(MousePoint* point, u32 flags);
