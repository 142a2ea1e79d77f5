// GS2: the TERRAIN INHIBIT placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs2_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2260, .image_flags = 0x1},
};

IconElement gs2_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2270, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

ElementChain<2> gs2_chain{&gs2_gauge, {&gs2_placard.header, &gs2_lettering.header}};

}  // namespace

GaugeHeader gs2_gauge = make_gauge_header("GS2", gs2_chain.head, 40, nullptr, nullptr);
