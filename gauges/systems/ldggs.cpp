// LDGGS: the panel under the landing gear, the GPWS landing-flap selector
// and the hydraulic control buttons, all artwork. Its legends light under the
// panel lights; nothing on it answers a click.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ldggs_background = picture(0x2200, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement ldggs_lights = icon(0x2210, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

// A small green lamp on the panel.
StaticElement ldggs_mark = picture(0x2220, {86, 51});

MOUSERECT ldggs_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain ldggs_chain{&ldggs_gauge, {&ldggs_background.header, &ldggs_lights.header, &ldggs_mark.header}};

}  // namespace

GaugeHeader ldggs_gauge = make_gauge_header("LDGGS", ldggs_chain.head, 107, ldggs_mouse, nullptr);
