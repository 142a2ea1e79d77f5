// GEAR: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gear_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x200, .image_flags = 0x1},
};

MOUSERECT gear_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> gear_chain{&gear_gauge, {&gear_background.header}};

}  // namespace

void HOSTCALL gear_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader gear_gauge = make_gauge_header("GEAR", gear_chain.head, 107, gear_mouse, gear_gauge_cb);
