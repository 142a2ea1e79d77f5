// GPS: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gps_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1850, .image_flags = 0x1},
};

MOUSERECT gps_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> gps_chain{&gps_gauge, {&gps_background.header}};

}  // namespace

GaugeHeader gps_gauge = make_gauge_header("GPS", gps_chain.head, 42, gps_mouse, nullptr);
