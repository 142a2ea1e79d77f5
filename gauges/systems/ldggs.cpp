// LDGGS: the panel under the landing gear, the GPWS landing-flap selector
// and the hydraulic control buttons, all artwork. Its legends light under the
// panel lights; nothing on it answers a click.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ldggs_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2200, .image_flags = 0x1},
};

IconElement ldggs_lights{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2210, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

// A small green lamp on the panel.
StaticElement ldggs_mark{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2220, .position = {86, 51}, .failure = fail_20_3,
               .image_flags = 0x7},
};

MOUSERECT ldggs_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<3> ldggs_chain{&ldggs_gauge, {&ldggs_background.header, &ldggs_lights.header, &ldggs_mark.header}};

}  // namespace

GaugeHeader ldggs_gauge = make_gauge_header("LDGGS", ldggs_chain.head, 107, ldggs_mouse, nullptr);
