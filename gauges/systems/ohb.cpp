// OHB: a single overhead push button; a click sends its key event.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

// The button carries a failure list, empty: no failure darkens it.
const FailurePair ohb_no_failures[] = {{0, 0}};

StaticElement ohb_button = picture(0x1840, {0, 0}, IMAGE_TRANSPARENT, ohb_no_failures);

MOUSERECT ohb_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 24, 24, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10175),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain ohb_chain{&ohb_gauge, {&ohb_button.header}};

}  // namespace

GaugeHeader ohb_gauge = make_gauge_header("OHB", ohb_chain.head, 25, ohb_mouse, nullptr);
