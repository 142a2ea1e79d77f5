// GS1: the POWERED FLIGHT CONTROL SHUT-OFFS placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs1_placard = picture(0x2240, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs1_lettering = icon(0x2250, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

// A mouse table with no areas: the placard answers no click.
MOUSERECT gs1_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain gs1_chain{&gs1_gauge, {&gs1_placard.header, &gs1_lettering.header}};

}  // namespace

GaugeHeader gs1_gauge = make_gauge_header("GS1", gs1_chain.head, 144, gs1_mouse, nullptr);
