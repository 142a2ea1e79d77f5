// PWR: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement pwr_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1700, .image_flags = 0x1},
};

MOUSERECT pwr_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> pwr_chain{&pwr_gauge, {&pwr_background.header}};

}  // namespace

void HOSTCALL pwr_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader pwr_gauge = make_gauge_header("PWR", pwr_chain.head, 400, pwr_mouse, pwr_gauge_cb);
