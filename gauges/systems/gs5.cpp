// GS5: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs5_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2320, .image_flags = 0x1},
};

ElementChain<1> gs5_chain{&gs5_gauge, {&gs5_background.header}};

}  // namespace

GaugeHeader gs5_gauge = make_gauge_header("GS5", gs5_chain.head, 89, nullptr, nullptr);
