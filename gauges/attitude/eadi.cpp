// EADI: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement eadi_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x700, .image_flags = 0x1},
};

MOUSERECT eadi_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> eadi_chain{&eadi_gauge, {&eadi_background.header}};

}  // namespace

void HOSTCALL eadi_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader eadi_gauge = make_gauge_header("EADI", eadi_chain.head, 452, eadi_mouse, eadi_gauge_cb);
