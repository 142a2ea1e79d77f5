// GS4: the STICK PUSHER SHUT-OFF placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs4_placard = picture(0x2300, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs4_lettering = icon(0x2310, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

ElementChain gs4_chain{&gs4_gauge, {&gs4_placard.header, &gs4_lettering.header}};

}  // namespace

GaugeHeader gs4_gauge = make_gauge_header("GS4", gs4_chain.head, 59, nullptr, nullptr);
