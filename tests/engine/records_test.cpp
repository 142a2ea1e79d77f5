// The engine display as the host reads it: its chain of needles and
// readouts, the dial each needle turns on, its empty mouse table and the one
// variable its callback binds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/engine_fixture.h"

using namespace engine_test;
using panelhost::Host;

namespace {

struct Point2 {
    s32 x, y;
};

struct ScalePoint {
    s32 x, y;
    double value;
};

struct ElementCase {
    u32 kind;
    u32 bitmap;          // strings: none
    s32 x, y;
    u32 source;
    Point2 pivot;        // needles
    s32 box_w, box_h;    // strings
    u32 chars;           // strings
    std::vector<ScalePoint> scale;   // needles
};

const std::vector<ScalePoint> trq_l = {{50, 54, 0}, {99, 33, 90}, {105, 41, 100}, {99, 53, 120}};
const std::vector<ScalePoint> trq_r = {{113, 54, 0}, {165, 33, 90}, {168, 41, 100}, {165, 53, 120}};
const std::vector<ScalePoint> prop_l = {{52, 118, 0}, {78, 86, 700}, {100, 103, 1100}, {101, 107, 1200},
                                        {98, 118, 1300}};
const std::vector<ScalePoint> prop_r = {{116, 118, 0}, {143, 86, 700}, {164, 103, 1100}, {167, 107, 1200},
                                        {163, 118, 1300}};
const std::vector<ScalePoint> itt_l = {{52, 169, 0}, {55, 144, 300}, {103, 156, 900}, {94, 176, 1100}};
const std::vector<ScalePoint> itt_r = {{116, 169, 0}, {119, 144, 300}, {169, 156, 900}, {159, 176, 1100}};
const std::vector<ScalePoint> nh_l = {{17, 85, 0}, {53, 74, 100}, {51, 85, 120}};
const std::vector<ScalePoint> nh_r = {{160, 85, 0}, {200, 74, 100}, {197, 85, 120}};
const std::vector<ScalePoint> oil_p_l = {{47, 198, 100}, {57, 203, 80}, {57, 231, 40}, {47, 233, 0}};
const std::vector<ScalePoint> oil_p_r = {{179, 197, 100}, {189, 201, 80}, {189, 230, 40}, {180, 231, 0}};
const std::vector<ScalePoint> oil_t_l = {{33, 232, -50}, {27, 227, 0}, {27, 204, 130}, {30, 198, 150}};
const std::vector<ScalePoint> oil_t_r = {{165, 232, -50}, {160, 227, 0}, {159, 203, 130}, {162, 197, 150}};

ElementCase text(s32 x, s32 y, u32 source, s32 w, s32 h, u32 chars) {
    return {ELEMENT_STRING, NO_BITMAP, x, y, source, {0, 0}, w, h, chars, {}};
}
ElementCase needle(u32 bitmap, s32 x, s32 y, u32 source, Point2 pivot, const std::vector<ScalePoint>& scale) {
    return {ELEMENT_NEEDLE, bitmap, x, y, source, pivot, 0, 0, 0, scale};
}

const std::vector<ElementCase> chain_cases = {
    {ELEMENT_STATIC, 0x100, 0, 0, 0, {0, 0}, 0, 0, 0, {}},
    text(60, 50, 0x194, 24, 12, 3),
    needle(0x110, 74, 44, 0x194, {1, 2}, trq_l),
    text(126, 50, 0x1bb, 24, 12, 3),
    needle(0x110, 138, 44, 0x1bb, {1, 2}, trq_r),
    text(60, 116, 0x2bc, 32, 12, 4),
    needle(0x120, 74, 110, 0x2bc, {1, 2}, prop_l),
    text(124, 116, 0x2c4, 32, 12, 4),
    needle(0x120, 138, 110, 0x2c4, {1, 2}, prop_r),
    text(63, 168, 0x277, 24, 12, 3),
    needle(0x120, 74, 160, 0x277, {1, 2}, itt_l),
    text(127, 168, 0x28a, 24, 12, 3),
    needle(0x120, 138, 160, 0x28a, {1, 2}, itt_r),
    text(17, 85, 0x270, 24, 12, 3),
    text(42, 85, 0x270, 7, 11, 1),
    needle(0x140, 34, 78, 0x270, {1, 2}, nh_l),
    needle(0x130, 34, 78, 0x270, {1, 2}, nh_l),
    text(162, 85, 0x283, 24, 12, 3),
    text(187, 85, 0x283, 7, 11, 1),
    needle(0x140, 179, 78, 0x283, {1, 2}, nh_r),
    needle(0x130, 179, 78, 0x283, {1, 2}, nh_r),
    text(6, 131, 0x27e, 32, 12, 4),
    text(169, 131, 0x291, 32, 12, 4),
    text(11, 174, 0x271, 24, 12, 3),
    text(176, 174, 0x284, 24, 12, 3),
    text(56, 197, 0x94, 14, 11, 2),
    needle(0x170, 42, 213, 0x94, {2, 3}, oil_p_l),
    needle(0x160, 42, 213, 0x94, {2, 3}, oil_p_l),
    text(190, 197, 0xb7, 14, 11, 2),
    needle(0x170, 174, 213, 0xb7, {2, 3}, oil_p_r),
    needle(0x160, 174, 213, 0xb7, {2, 3}, oil_p_r),
    text(8, 198, 0x93, 21, 11, 3),
    needle(0x150, 43, 215, 0x93, {2, 3}, oil_t_l),
    text(141, 198, 0xb6, 21, 11, 3),
    needle(0x150, 175, 215, 0xb6, {2, 3}, oil_t_r),
    text(74, 198, 0x130, 28, 11, 4),
    text(114, 198, 0x12f, 28, 11, 4),
    text(82, 208, 0x15e, 21, 11, 3),
    text(115, 208, 0x15e, 21, 11, 3),
    text(103, 221, 0x320, 21, 11, 3),
};

TEST(Efis3Records, ChainOfNeedlesAndReadoutsAsDrawn) {
    TestBed bed({"EFIS3"});
    GaugeHeader* g = bed.host().gauge("EFIS3");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, 218u);
    EXPECT_NE(g->callback, nullptr);

    const std::vector<ElementHeader*> chain = Host::chain(g);
    ASSERT_EQ(chain.size(), chain_cases.size());
    for (std::size_t n = 0; n < chain.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "element " << n);
        const ElementHeader* e = chain[n];
        const ElementCase& c = chain_cases[n];
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->bitmap, c.bitmap);
        EXPECT_EQ(e->position.x, c.x);
        EXPECT_EQ(e->position.y, c.y);
        EXPECT_EQ(e->gauge, g);
        EXPECT_EQ(e->image_flags & ~IMAGE_HIDDEN, 0x7u);
        EXPECT_EQ(e->special, 0u);
        ASSERT_NE(e->failure, nullptr);
        EXPECT_EQ(e->failure[0].key, 20u);
        EXPECT_EQ(e->failure[0].action, 3u);
        EXPECT_EQ(e->failure[1].key, 0u);

        if (c.kind == ELEMENT_STRING) {
            const auto* s = reinterpret_cast<const StringElement*>(e);
            EXPECT_EQ(s->source[0].id, c.source);
            EXPECT_EQ(s->source[1].id, 0u);
            EXPECT_EQ(s->source[2].id, 0u);
            EXPECT_EQ(s->box_w, c.box_w);
            EXPECT_EQ(s->box_h, c.box_h);
            EXPECT_EQ(s->char_count, c.chars);
            EXPECT_EQ(s->text_color, GREY);
            EXPECT_EQ(s->background_color, 0x141414u);
            EXPECT_EQ(s->highlight_color, 0x5c5c5cu);
            EXPECT_STREQ(s->font, "Courier New");
            EXPECT_EQ(s->font_weight, 700u);
            EXPECT_EQ(s->charset, 1u);
            EXPECT_EQ(s->draw_flags, 0x25u);
            EXPECT_NE(s->callback, nullptr);
        } else if (c.kind == ELEMENT_NEEDLE) {
            const auto* nd = reinterpret_cast<const NeedleElement*>(e);
            EXPECT_EQ(nd->source.id, c.source);
            EXPECT_EQ(e->reference.x, c.pivot.x);
            EXPECT_EQ(e->reference.y, c.pivot.y);
            EXPECT_EQ(nd->max_degrees_per_tick, 6u);
            EXPECT_NE(nd->callback, nullptr);
            ASSERT_EQ(nd->nonlinearity_count, c.scale.size());
            for (std::size_t i = 0; i < c.scale.size(); ++i) {
                EXPECT_EQ(nd->nonlinearity[i].point.x, c.scale[i].x) << "point " << i;
                EXPECT_EQ(nd->nonlinearity[i].point.y, c.scale[i].y) << "point " << i;
                EXPECT_EQ(nd->nonlinearity[i].value, c.scale[i].value) << "point " << i;
                EXPECT_EQ(nd->nonlinearity[i].host_degrees, 0.0) << "point " << i;
            }
        }
    }
}

// Both needles of a pair sit on one pivot and turn on one dial with one
// callback: only the colour of the bitmap differs.
TEST(Efis3Records, NeedlePairsShareTheirDialAndCallback) {
    TestBed bed({"EFIS3"});
    const std::vector<ElementHeader*> chain = Host::chain(bed.host().gauge("EFIS3"));
    const u32 pairs[][2] = {{NH_L_RED, NH_L_WHITE}, {NH_R_RED, NH_R_WHITE},
                            {OIL_P_L_RED, OIL_P_L_WHITE}, {OIL_P_R_RED, OIL_P_R_WHITE}};
    for (const auto& p : pairs) {
        const auto* red = reinterpret_cast<const NeedleElement*>(chain[p[0]]);
        const auto* white = reinterpret_cast<const NeedleElement*>(chain[p[1]]);
        EXPECT_EQ(red->callback, white->callback) << p[0];
        EXPECT_EQ(red->nonlinearity, white->nonlinearity) << p[0];
        EXPECT_EQ(red->header.bitmap, white->header.bitmap + 0x10) << p[0];
    }
}

TEST(Efis3Records, MouseTableHasNoAreas) {
    TestBed bed({"EFIS3"});
    const MOUSERECT* m = bed.host().gauge("EFIS3")->mouse;
    ASSERT_NE(m, nullptr);
    const u32 kinds[] = {MOUSE_PARENT, MOUSE_PARENT_END, MOUSE_END};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(m[i].kind, kinds[i]) << i;
        EXPECT_EQ(m[i].x, 0);
        EXPECT_EQ(m[i].y, 0);
        EXPECT_EQ(m[i].w, 0);
        EXPECT_EQ(m[i].h, 0);
        EXPECT_EQ(m[i].cursor, CURSOR_NONE);
        EXPECT_EQ(m[i].flags, 0u);
        EXPECT_EQ(m[i].key_event, 0u);
        EXPECT_EQ(m[i].callback, nullptr);
    }
    EXPECT_TRUE(Host::mouse_areas(bed.host().gauge("EFIS3")).empty());
}

TEST(Efis3Records, CallbackBindsOnlyTheTriggerVariable) {
    TestBed bed({"EFIS3"});
    EXPECT_EQ(bed.host().bound_ids("EFIS3"), std::vector<u32>{VAR_TRIGGER});
}

}  // namespace
