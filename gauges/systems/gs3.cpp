// GS3: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs3_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2280, .image_flags = 0x1},
};

ElementChain<1> gs3_chain{&gs3_gauge, {&gs3_background.header}};

}  // namespace

GaugeHeader gs3_gauge = make_gauge_header("GS3", gs3_chain.head, 64, nullptr, nullptr);
