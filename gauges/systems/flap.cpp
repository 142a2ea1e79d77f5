// FLAP: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement flap_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x640, .image_flags = 0x1},
};

MOUSERECT flap_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> flap_chain{&flap_gauge, {&flap_background.header}};

}  // namespace

GaugeHeader flap_gauge = make_gauge_header("FLAP", flap_chain.head, 223, flap_mouse, nullptr);
