// OH: not yet built beyond its background; the gauge shows its root
// bitmap and answers nothing.
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

StaticElement oh_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1550, .image_flags = 0x1},
};

MOUSERECT oh_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<1> oh_chain{&oh_gauge, {&oh_background.header}};

}  // namespace

void HOSTCALL oh_gauge_cb(GaugeHeader*, s32, u32) {}

GaugeHeader oh_gauge = make_gauge_header("OH", oh_chain.head, 596, oh_mouse, oh_gauge_cb);
