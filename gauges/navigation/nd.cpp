// ND: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement nd_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x400, .image_flags = 0x1},
};

MOUSERECT nd_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> nd_chain{&nd_gauge, {&nd_background.header}};

}  // namespace

void HOSTCALL nd_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader nd_gauge = make_gauge_header("ND", nd_chain.head, 307, nd_mouse, nd_gauge_cb);
