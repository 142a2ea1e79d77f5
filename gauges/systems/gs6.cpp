// GS6: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs6_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2340, .image_flags = 0x1},
};

ElementChain<1> gs6_chain{&gs6_gauge, {&gs6_background.header}};

}  // namespace

GaugeHeader gs6_gauge = make_gauge_header("GS6", gs6_chain.head, 75, nullptr, nullptr);
