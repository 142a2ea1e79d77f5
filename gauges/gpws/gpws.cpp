// The GPWS panel: two lit push buttons, one above the other. The upper one,
// PULL UP over GS TEST, is the red warning lamp and starts or stops the
// self-test; the lower one, BELOW GS, is the amber glide-slope lamp and
// cancels the glide-slope alert. Lamps and buttons only read and write the
// GPWS state the alert logic keeps.
#include "gauges/gpws/gpws.h"

#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "platform/platform.h"

namespace {

constexpr f64 LAMP_LIT = 0.0;     // the lit frame
constexpr f64 LAMP_DARK = -1.0;   // hidden: the dark button of the background shows

// Both buttons dark, with their captions.
StaticElement gpws_background = picture(0x1450, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gpws_below_gs_lamp = icon(0x1470, {2, 28}, VAR_NONE, 1, gpws_below_gs_lamp_cb);
IconElement gpws_pull_up_lamp = icon(0x1460, {2, 2}, VAR_NONE, 1, gpws_pull_up_lamp_cb);

MOUSERECT gpws_mouse[] = {
    mouse_parent(),
    mouse_cb(0, 0, 26, 25, CURSOR_HAND, MOUSE_LEFTSINGLE, gpws_test_mouse),
    mouse_cb(0, 27, 26, 25, CURSOR_HAND, MOUSE_LEFTSINGLE, gpws_gs_cancel_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<gpws::ELEMENT_COUNT> gpws_chain{&gpws_gauge, {&gpws_background.header, &gpws_below_gs_lamp.header, &gpws_pull_up_lamp.header}};

}  // namespace

// PULL UP: the whole first second of the self-test, each of its pull-up
// bursts, and the lit half of the flash while a terrain warning holds.
f64 HOSTCALL gpws_pull_up_lamp_cb(ElementHeader*) {
    const bool lit = gpws_test_lamp == 1.0 || gpws_warning_lamp != 0 ||
                     (gpws_test_lamp == 2.0 && gpws_test_pull_up_lit != 0);
    return lit ? LAMP_LIT : LAMP_DARK;
}

// BELOW GS: steady for the glide-slope alert, and all through the self-test.
f64 HOSTCALL gpws_below_gs_lamp_cb(ElementHeader*) {
    return gpws_test_lamp != 0.0 || gpws_gs_alert != 0 ? LAMP_LIT : LAMP_DARK;
}

// GS TEST: starts the self-test, or stops a running one at once. The button
// does nothing while the glide-slope alert holds, so that the pilot cannot
// mask a real alert with the test.
int HOSTCALL gpws_test_mouse(MousePoint*, u32) {
    if (gpws_gs_alert != 0)
        return 1;
    if (gpws_test_running != 0.0) {
        gpws_test_running = 0.0;
        gpws_test_gs_said = 0;
        gpws_test_pull_up_said = 0;
        gpws_test_lamp = 0.0;
        gpws_test_pull_up_lit = 0;
    } else {
        gpws_test_running = 1.0;
        gpws_test_gs_said = 0;
        gpws_test_pull_up_said = 0;
        gpws_test_start_ms = static_cast<f64>(platform::time_ms());
    }
    return 1;
}

// BELOW GS pressed during the glide-slope alert silences it for good (until
// the module is loaded again); at any other time the button does nothing.
int HOSTCALL gpws_gs_cancel_mouse(MousePoint*, u32) {
    if (gpws_gs_alert != 0)
        gpws_gs_inhibit = 1;
    return 1;
}

GaugeHeader gpws_gauge = make_gauge_header("GPWS", gpws_chain.head, 26, gpws_mouse, gpws_gauge_cb);
