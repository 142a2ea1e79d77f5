// GS4: the STICK PUSHER SHUT-OFF placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs4_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2300, .image_flags = 0x1},
};

IconElement gs4_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2310, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

ElementChain<2> gs4_chain{&gs4_gauge, {&gs4_placard.header, &gs4_lettering.header}};

}  // namespace

GaugeHeader gs4_gauge = make_gauge_header("GS4", gs4_chain.head, 59, nullptr, nullptr);
