// GS4: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs4_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2300, .image_flags = 0x1},
};

ElementChain<1> gs4_chain{&gs4_gauge, {&gs4_background.header}};

}  // namespace

GaugeHeader gs4_gauge = make_gauge_header("GS4", gs4_chain.head, 59, nullptr, nullptr);
