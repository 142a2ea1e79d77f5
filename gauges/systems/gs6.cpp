// GS6: the PROPELLER GROUND RANGE placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs6_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2340, .image_flags = 0x1},
};

IconElement gs6_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2350, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

ElementChain<2> gs6_chain{&gs6_gauge, {&gs6_placard.header, &gs6_lettering.header}};

}  // namespace

GaugeHeader gs6_gauge = make_gauge_header("GS6", gs6_chain.head, 75, nullptr, nullptr);
