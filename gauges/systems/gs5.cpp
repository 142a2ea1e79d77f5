// GS5: the SPOILERS placard, FLIGHT over TAXI. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs5_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2320, .image_flags = 0x1},
};

IconElement gs5_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2330, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

ElementChain<2> gs5_chain{&gs5_gauge, {&gs5_placard.header, &gs5_lettering.header}};

}  // namespace

GaugeHeader gs5_gauge = make_gauge_header("GS5", gs5_chain.head, 89, nullptr, nullptr);
