// OHB: a single overhead push button; a click sends its key event.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

// The button carries a failure list, empty: no failure darkens it.
const FailurePair ohb_no_failures[] = {{0, 0}};

StaticElement ohb_button{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1840, .failure = ohb_no_failures, .image_flags = 0x1},
};

MOUSERECT ohb_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 24, 24, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10175),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> ohb_chain{&ohb_gauge, {&ohb_button.header}};

}  // namespace

GaugeHeader ohb_gauge = make_gauge_header("OHB", ohb_chain.head, 25, ohb_mouse, nullptr);
