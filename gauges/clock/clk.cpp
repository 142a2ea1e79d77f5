// CLK: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement clk_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x310, .image_flags = 0x1},
};

MOUSERECT clk_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> clk_chain{&clk_gauge, {&clk_background.header}};

}  // namespace

void HOSTCALL clk_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader clk_gauge = make_gauge_header("CLK", clk_chain.head, 199, clk_mouse, clk_gauge_cb);
