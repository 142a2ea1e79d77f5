// GS1: the POWERED FLIGHT CONTROL SHUT-OFFS placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs1_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2240, .image_flags = 0x1},
};

IconElement gs1_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2250, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

// A mouse table with no areas: the placard answers no click.
MOUSERECT gs1_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<2> gs1_chain{&gs1_gauge, {&gs1_placard.header, &gs1_lettering.header}};

}  // namespace

GaugeHeader gs1_gauge = make_gauge_header("GS1", gs1_chain.head, 144, gs1_mouse, nullptr);
