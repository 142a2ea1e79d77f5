// GS1: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs1_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2240, .image_flags = 0x1},
};

MOUSERECT gs1_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> gs1_chain{&gs1_gauge, {&gs1_background.header}};

}  // namespace

GaugeHeader gs1_gauge = make_gauge_header("GS1", gs1_chain.head, 144, gs1_mouse, nullptr);
