// MOH: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement moh_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1800, .image_flags = 0x1},
};

MOUSERECT moh_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> moh_chain{&moh_gauge, {&moh_background.header}};

}  // namespace

GaugeHeader moh_gauge = make_gauge_header("MOH", moh_chain.head, 313, moh_mouse, nullptr);
