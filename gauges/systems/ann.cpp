// ANN: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ann_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1900, .image_flags = 0x1},
};

MOUSERECT ann_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ann_chain{&ann_gauge, {&ann_background.header}};

}  // namespace

void HOSTCALL ann_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader ann_gauge = make_gauge_header("ANN", ann_chain.head, 380, ann_mouse, ann_gauge_cb);
