// LDGGS: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement ldggs_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2200, .image_flags = 0x1},
};

MOUSERECT ldggs_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ldggs_chain{&ldggs_gauge, {&ldggs_background.header}};

}  // namespace

GaugeHeader ldggs_gauge = make_gauge_header("LDGGS", ldggs_chain.head, 107, ldggs_mouse, nullptr);
