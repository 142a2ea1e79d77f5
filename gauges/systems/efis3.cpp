// EFIS3: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement efis3_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x100, .image_flags = 0x1},
};

MOUSERECT efis3_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> efis3_chain{&efis3_gauge, {&efis3_background.header}};

}  // namespace

void HOSTCALL efis3_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader efis3_gauge = make_gauge_header("EFIS3", efis3_chain.head, 218, efis3_mouse, efis3_gauge_cb);
