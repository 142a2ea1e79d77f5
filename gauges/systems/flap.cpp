// FLAP: the flap and hydraulics page of the PFCS display on a face of its
// own, shown all the time whatever page the PFCS shows. No logic of its own:
// its elements are the PFCS page 2's (flap_page()).
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement flap_background = picture(0x640, {0, 0}, IMAGE_OVERLAY, nullptr);
FlapPage flap_elements = flap_page();

MOUSERECT flap_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain flap_chain{&flap_gauge,
                            {&flap_background.header, &flap_elements.legends.header, &flap_elements.flap.header,
                             &flap_elements.brake_pressure.header, &flap_elements.stby_pressure.header,
                             &flap_elements.pressure1.header, &flap_elements.pressure2.header,
                             &flap_elements.pressure3.header, &flap_elements.quantity1.header,
                             &flap_elements.quantity2.header, &flap_elements.quantity3.header}};

}  // namespace

GaugeHeader flap_gauge = make_gauge_header("FLAP", flap_chain.head, 223, flap_mouse, nullptr);
