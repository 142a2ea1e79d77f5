// GPWS: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gpws_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1450, .image_flags = 0x1},
};

MOUSERECT gpws_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> gpws_chain{&gpws_gauge, {&gpws_background.header}};

}  // namespace

void HOSTCALL gpws_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader gpws_gauge = make_gauge_header("GPWS", gpws_chain.head, 26, gpws_mouse, gpws_gauge_cb);
