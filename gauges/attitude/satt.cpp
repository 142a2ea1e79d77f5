// SATT: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement satt_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1300, .image_flags = 0x1},
};

MOUSERECT satt_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> satt_chain{&satt_gauge, {&satt_background.header}};

}  // namespace

GaugeHeader satt_gauge = make_gauge_header("SATT", satt_chain.head, 330, satt_mouse, nullptr);
