// OHB: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ohb_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1840, .image_flags = 0x1},
};

MOUSERECT ohb_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ohb_chain{&ohb_gauge, {&ohb_background.header}};

}  // namespace

GaugeHeader ohb_gauge = make_gauge_header("OHB", ohb_chain.head, 25, ohb_mouse, nullptr);
