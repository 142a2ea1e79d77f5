// GS6: the PROPELLER GROUND RANGE placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs6_placard = picture(0x2340, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs6_lettering = icon(0x2350, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

ElementChain gs6_chain{&gs6_gauge, {&gs6_placard.header, &gs6_lettering.header}};

}  // namespace

GaugeHeader gs6_gauge = make_gauge_header("GS6", gs6_chain.head, 75, nullptr, nullptr);
