// GS3: the ELEVATOR TRIM SHUT-OFF placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs3_placard = picture(0x2280, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs3_lettering = icon(0x2290, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

ElementChain gs3_chain{&gs3_gauge, {&gs3_placard.header, &gs3_lettering.header}};

}  // namespace

GaugeHeader gs3_gauge = make_gauge_header("GS3", gs3_chain.head, 64, nullptr, nullptr);
