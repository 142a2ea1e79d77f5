// WCOMP: the standby magnetic compass. A heading card strip, printed with the
// headings in falling order from left to right (N, 33, 30, W, ... 3, N),
// slides behind a window under the lubber line.
#include "gauges/attitude/attitude.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

f64 HOSTCALL wcomp_card_cb(ElementHeader* e);

namespace {

StaticElement wcomp_background = picture(0x1500, {0, 0}, IMAGE_TRANSPARENT, nullptr);  // 0

MovingElement wcomp_card{  // 1
    .header = {.kind = ELEMENT_MOVING, .bitmap = 0x1510, .position = {0, 0}, .failure = fail_12_1,
               .image_flags = IMAGE_OVERLAY | IMAGE_PANEL_LIT},
    .source_x = var(VAR_COMPASS),
    .min_x = 0,
    .max_x = 360,
    .min_y = 0,
    .max_y = 0,
    .callback_x = wcomp_card_cb,
    .callback_y = constant_one_cb,
};

StaticElement wcomp_frame = picture(0x1520, {0, 0}, IMAGE_OVERLAY | IMAGE_FRAME, nullptr);  // 2

// No areas; the parent carries the compass's help text.
constexpr u32 WCOMP_HELP_ID = 0xab77;

MOUSERECT wcomp_mouse[] = {
    mouse_parent(WCOMP_HELP_ID),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<wcomp::ELEMENT_COUNT> wcomp_chain{&wcomp_gauge, {&wcomp_background.header, &wcomp_card.header, &wcomp_frame.header}};

}  // namespace

GaugeHeader wcomp_gauge = make_gauge_header("WCOMP", wcomp_chain.head, 75, wcomp_mouse, nullptr);

f64 HOSTCALL wcomp_card_cb(ElementHeader* e) {
    // The strip runs in falling headings, so the card moves left as the
    // heading grows. Headings outside 0..360 park the card at 0.
    f64 x = 360 - source_value(e);
    return x >= 0 && x <= 360 ? x : 0;
}
