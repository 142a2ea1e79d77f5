// GS3: the ELEVATOR TRIM SHUT-OFF placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs3_placard{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x2280, .image_flags = 0x1},
};

IconElement gs3_lettering{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x2290, .failure = fail_20_3, .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

ElementChain<2> gs3_chain{&gs3_gauge, {&gs3_placard.header, &gs3_lettering.header}};

}  // namespace

GaugeHeader gs3_gauge = make_gauge_header("GS3", gs3_chain.head, 64, nullptr, nullptr);
