// GS2: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs2_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2260, .image_flags = 0x1},
};

ElementChain<1> gs2_chain{&gs2_gauge, {&gs2_background.header}};

}  // namespace

GaugeHeader gs2_gauge = make_gauge_header("GS2", gs2_chain.head, 40, nullptr, nullptr);
