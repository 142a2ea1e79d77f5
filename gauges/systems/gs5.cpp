// GS5: the SPOILERS placard, FLIGHT over TAXI. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs5_placard = picture(0x2320, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs5_lettering = icon(0x2330, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

ElementChain gs5_chain{&gs5_gauge, {&gs5_placard.header, &gs5_lettering.header}};

}  // namespace

GaugeHeader gs5_gauge = make_gauge_header("GS5", gs5_chain.head, 89, nullptr, nullptr);
