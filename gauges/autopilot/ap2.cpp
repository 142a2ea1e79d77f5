// AP2: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ap2_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1150, .image_flags = 0x1},
};

MOUSERECT ap2_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ap2_chain{&ap2_gauge, {&ap2_background.header}};

}  // namespace

GaugeHeader ap2_gauge = make_gauge_header("AP2", ap2_chain.head, 58, ap2_mouse, nullptr);
