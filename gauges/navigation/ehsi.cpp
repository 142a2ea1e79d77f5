// EHSI: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ehsi_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1000, .image_flags = 0x1},
};

MOUSERECT ehsi_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ehsi_chain{&ehsi_gauge, {&ehsi_background.header}};

}  // namespace

void HOSTCALL ehsi_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader ehsi_gauge = make_gauge_header("EHSI", ehsi_chain.head, 452, ehsi_mouse, ehsi_gauge_cb);
