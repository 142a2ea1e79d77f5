// PFCS: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement pfcs_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x640, .image_flags = 0x1},
};

MOUSERECT pfcs_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> pfcs_chain{&pfcs_gauge, {&pfcs_background.header}};

}  // namespace

void HOSTCALL pfcs_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader pfcs_gauge = make_gauge_header("PFCS", pfcs_chain.head, 223, pfcs_mouse, pfcs_gauge_cb);
