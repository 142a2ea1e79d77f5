// WCOMP: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement wcomp_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1500, .image_flags = 0x1},
};

MOUSERECT wcomp_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> wcomp_chain{&wcomp_gauge, {&wcomp_background.header}};

}  // namespace

GaugeHeader wcomp_gauge = make_gauge_header("WCOMP", wcomp_chain.head, 75, wcomp_mouse, nullptr);
