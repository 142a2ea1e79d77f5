// AP1: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ap1_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1110, .image_flags = 0x1},
};

MOUSERECT ap1_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ap1_chain{&ap1_gauge, {&ap1_background.header}};

}  // namespace

void HOSTCALL ap1_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader ap1_gauge = make_gauge_header("AP1", ap1_chain.head, 373, ap1_mouse, ap1_gauge_cb);
