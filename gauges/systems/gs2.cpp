// GS2: the TERRAIN INHIBIT placard. Its lettering lights under the panel lights.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement gs2_placard = picture(0x2260, {0, 0}, IMAGE_TRANSPARENT, nullptr);
IconElement gs2_lettering = icon(0x2270, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

ElementChain gs2_chain{&gs2_gauge, {&gs2_placard.header, &gs2_lettering.header}};

}  // namespace

GaugeHeader gs2_gauge = make_gauge_header("GS2", gs2_chain.head, 40, nullptr, nullptr);
