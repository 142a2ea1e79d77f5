// The clock as the host reads it: its chain, the sweep hand's dial, the
// three mouse areas and the one variable its callback binds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/clock/clock_fixture.h"

using namespace clock_test;
using panelhost::Host;

namespace {

struct ElementCase {
    u32 kind;
    u32 bitmap;
    s32 x, y;
    u32 flags;
    bool fails;          // failure record {20, 1}
    u32 source;
    s32 box_w;           // strings
    u32 chars;           // strings
};

const ElementCase chain_cases[] = {
    {ELEMENT_STATIC, 0x310, 0, 0, 0x3, false, 0, 0, 0},
    {ELEMENT_STATIC, 0x320, 18, 15, 0x4003, false, 0, 0, 0},
    {ELEMENT_ICON, 0x350, 0, 0, 0x7, true, 0xa, 0, 0},
    {ELEMENT_STRING, NO_BITMAP, 58, 49, 0x4003, true, 0x6, 36, 2},
    {ELEMENT_STRING, NO_BITMAP, 91, 49, 0x4003, true, 0x7, 54, 3},
    {ELEMENT_STRING, NO_BITMAP, 91, 116, 0x4003, true, 0, 54, 3},
    {ELEMENT_STRING, NO_BITMAP, 58, 116, 0x4003, true, 0, 36, 2},
    {ELEMENT_NEEDLE, 0x330, 98, 95, 0x4003, true, 0x5, 0, 0},
    {ELEMENT_ICON, 0x340, 13, 148, 0x3, false, 0, 0, 0},
};

TEST(ClkRecords, ChainOfBezelDialWindowsHandAndKnob) {
    TestBed bed({"CLK"});
    GaugeHeader* g = bed.host().gauge("CLK");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, 199u);
    EXPECT_NE(g->callback, nullptr);

    const std::vector<ElementHeader*> chain = Host::chain(g);
    ASSERT_EQ(chain.size(), std::size(chain_cases));
    for (std::size_t n = 0; n < chain.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "element " << n);
        const ElementHeader* e = chain[n];
        const ElementCase& c = chain_cases[n];
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->bitmap, c.bitmap);
        EXPECT_EQ(e->position.x, c.x);
        EXPECT_EQ(e->position.y, c.y);
        EXPECT_EQ(e->image_flags, c.flags);
        EXPECT_EQ(e->special, 0u);
        if (c.fails) {
            ASSERT_NE(e->failure, nullptr);
            EXPECT_EQ(e->failure[0].key, 20u);
            EXPECT_EQ(e->failure[0].action, 1u);
            EXPECT_EQ(e->failure[1].key, 0u);
        } else {
            EXPECT_EQ(e->failure, nullptr);
        }
        switch (e->kind) {
        case ELEMENT_STRING: {
            const auto* s = reinterpret_cast<const StringElement*>(e);
            EXPECT_EQ(s->source[0].id, c.source);
            EXPECT_EQ(s->source[1].id, 0u);
            EXPECT_EQ(s->box_w, c.box_w);
            EXPECT_EQ(s->box_h, 31);
            EXPECT_EQ(s->char_count, c.chars);
            EXPECT_EQ(s->text_color, 0xc8dce6u);
            EXPECT_EQ(s->background_color, 0x191919u);
            EXPECT_EQ(s->highlight_color, 0x5c5c5cu);
            EXPECT_STREQ(s->font, "quartz");
            EXPECT_EQ(s->font_weight, 400u);
            EXPECT_EQ(s->charset, 1u);
            EXPECT_EQ(s->draw_flags, 0x25u);
            EXPECT_NE(s->callback, nullptr);
            break;
        }
        case ELEMENT_ICON: {
            const auto* icon = reinterpret_cast<const IconElement*>(e);
            EXPECT_EQ(icon->source.id, c.source);
            EXPECT_EQ(icon->switch_type, 0u);
            EXPECT_EQ(icon->frames, n == MODE_KNOB ? 2u : 1u);
            EXPECT_NE(icon->callback, nullptr);
            break;
        }
        case ELEMENT_NEEDLE: {
            const auto* hand = reinterpret_cast<const NeedleElement*>(e);
            EXPECT_EQ(hand->source.id, c.source);
            EXPECT_EQ(e->reference.x, 8);
            EXPECT_EQ(e->reference.y, 9);
            EXPECT_EQ(hand->max_degrees_per_tick, 0u);
            // Up at 0 and 60, right at 15, down at 30, left at 45.
            const struct {
                s32 x, y;
                double value;
            } dial[] = {{98, 26, 0}, {168, 96, 15}, {98, 170, 30}, {26, 96, 45}, {98, 26, 60}};
            ASSERT_EQ(hand->nonlinearity_count, std::size(dial));
            for (std::size_t i = 0; i < std::size(dial); ++i) {
                EXPECT_EQ(hand->nonlinearity[i].point.x, dial[i].x) << i;
                EXPECT_EQ(hand->nonlinearity[i].point.y, dial[i].y) << i;
                EXPECT_EQ(hand->nonlinearity[i].value, dial[i].value) << i;
            }
            break;
        }
        default:
            break;
        }
    }
}

TEST(ClkRecords, ThreeButtonsUnderOneParent) {
    TestBed bed({"CLK"});
    const MOUSERECT* m = bed.host().gauge("CLK")->mouse;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0].kind, MOUSE_PARENT);
    EXPECT_EQ(m[0].help_id, 0xab16u);
    EXPECT_EQ(m[0].cursor, CURSOR_NONE);
    EXPECT_EQ(m[0].flags, 0u);
    EXPECT_EQ(m[0].w, 0);
    const s32 boxes[3][4] = {{0, 0, 60, 60}, {141, 144, 50, 50}, {0, 117, 80, 80}};
    for (int i = 0; i < 3; ++i) {
        const MOUSERECT& r = m[1 + i];
        EXPECT_EQ(r.kind, MOUSE_CHILD) << i;
        EXPECT_EQ(r.x, boxes[i][0]) << i;
        EXPECT_EQ(r.y, boxes[i][1]) << i;
        EXPECT_EQ(r.w, boxes[i][2]) << i;
        EXPECT_EQ(r.h, boxes[i][3]) << i;
        EXPECT_EQ(r.cursor, CURSOR_HAND) << i;
        EXPECT_EQ(r.help_id, 0u) << i;
        EXPECT_EQ(r.flags, MOUSE_LEFTSINGLE) << i;
        EXPECT_EQ(r.key_event, 0u) << i;
        EXPECT_NE(r.callback, nullptr) << i;
    }
    EXPECT_EQ(m[4].kind, MOUSE_PARENT_END);
    EXPECT_EQ(m[5].kind, MOUSE_END);
    // The buttons tell the simulator nothing.
    EXPECT_TRUE(bed.click("CLK", CHR_BUTTON).key_events.empty());
}

TEST(ClkRecords, CallbackBindsOnlyTheSeconds) {
    TestBed bed({"CLK"});
    EXPECT_EQ(bed.host().bound_ids("CLK"), std::vector<u32>{VAR_SECONDS});
}

TEST(ClkRecords, TimersStartResetWithEtShown) {
    Clock clock;
    for (ClockTimer* t : {&clock.et(), &clock.chr()}) {
        EXPECT_EQ(t->state, CLOCK_RESET);
        EXPECT_EQ(t->start, 0.0);
        EXPECT_EQ(t->seconds, 0.0);
        EXPECT_EQ(t->minutes, 0.0);
        EXPECT_EQ(t->hours, 0.0);
        EXPECT_EQ(t->minute_armed, 0);
        EXPECT_EQ(t->hour_armed, 0);
    }
    EXPECT_EQ(clock.mode(), 0);
}

}  // namespace
