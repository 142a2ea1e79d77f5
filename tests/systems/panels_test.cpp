// The systems panels as the host reads them: each gauge's chain (kinds,
// bitmaps, places, flags, failure records, sources, frames), its mouse areas,
// the variables its callback binds, and the key events the host sends for
// the switch areas, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/systems/systems_bed.h"

using namespace systems_test;
using panelhost::Host;

namespace {

enum Fail { NONE, F20_3, EMPTY };   // no record, key 20 action 3, a record with no pair

struct Row {
    u32 kind;
    u32 bitmap;
    s32 x, y;
    u32 flags;
    Fail fail;
    u32 source;   // needle and icon source, slider y source; 0 for none
    u32 frames;   // icons
};

struct Area {
    s32 x, y, w, h;
    s32 cursor;
    u32 key_event;   // 0: a callback of the module
};

struct Panel {
    const char* name;
    u32 size;
    bool callback;
    std::vector<Row> chain;
    std::vector<Area> areas;
    std::vector<u32> binds;
};

void PrintTo(const Panel& p, std::ostream* os) { *os << p.name; }

constexpr u32 S = ELEMENT_STATIC, N = ELEMENT_NEEDLE, L = ELEMENT_SLIDER, I = ELEMENT_ICON;
constexpr s32 HAND = CURSOR_HAND, UP = CURSOR_UPARROW, DOWN = CURSOR_DOWNARROW;

// The flap and hydraulics page, shared by PFCS (elements 9 to 18) and FLAP.
const std::vector<Row> flap_page = {
    {S, 0x650, 0, 0, 0x7, F20_3, 0, 0},      {N, 0x660, 27, 26, 0x7, F20_3, 0x14a, 0},
    {L, 0x670, 70, 54, 0x7, F20_3, 0x143, 0}, {L, 0x670, 88, 54, 0x7, F20_3, 0xff, 0},
    {L, 0x670, 106, 54, 0x7, F20_3, 0x96, 0}, {L, 0x670, 125, 54, 0x7, F20_3, 0xb9, 0},
    {L, 0x670, 144, 54, 0x7, F20_3, 0xdc, 0}, {L, 0x680, 169, 52, 0x7, F20_3, 0x97, 0},
    {L, 0x680, 187, 52, 0x7, F20_3, 0xba, 0}, {L, 0x680, 203, 52, 0x7, F20_3, 0xdd, 0},
};

std::vector<Row> with(std::vector<Row> head, const std::vector<Row>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Row placard(u32 bitmap) { return {S, bitmap, 0, 0, 0x1, NONE, 0, 0}; }
Row lettering(u32 bitmap) { return {I, bitmap, 0, 0, 0x4003, F20_3, 0xa, 1}; }

const std::vector<Panel> panels = {
    {"PWR", 400, true,
     {{S, 0x1700, 0, 0, 0x1, NONE, 0, 0},
      {I, 0x1710, 0, 0, 0x7, F20_3, 0xa, 1},
      {I, 0x1720, 269, 36, 0x3, NONE, 0xa5, 4},
      {I, 0x1730, 242, 36, 0x3, NONE, 0x82, 4},
      {L, 0x1740, 185, 100, 0x3, NONE, 0xa3, 0},
      {L, 0x1750, 130, 100, 0x3, NONE, 0x80, 0},
      {I, 0x1760, 310, 36, 0x3, NONE, 0x148, 5},
      {L, 0x1780, 60, 150, 0x3, NONE, 0x13e, 0},
      {L, 0x1790, 60, 150, 0x7, NONE, 0x13e, 0},
      {I, 0x1770, 53, 36, 0x3, NONE, 0x143, 2}},
     {{160, 65, 60, 144, HAND, 0},
      {237, 169, 28, 32, UP, 0x101bf},
      {237, 201, 28, 32, DOWN, 0x101c3},
      {239, 110, 27, 28, DOWN, 0x101d7},
      {234, 75, 30, 32, UP, 0x101d3},
      {266, 169, 35, 32, UP, 0x101c4},
      {266, 201, 35, 32, DOWN, 0x101c8},
      {275, 108, 26, 31, DOWN, 0x101dc},
      {270, 73, 27, 30, UP, 0x101d8},
      {306, 65, 51, 83, DOWN, 0x100df},
      {306, 149, 51, 83, UP, 0x100de}},
     {0xa, 0x81, 0xa4}},
    {"PFCS", 223, true,
     with({{S, 0x640, 0, 0, 0x3, NONE, 0, 0},
           {S, 0x600, 0, 0, 0x7, F20_3, 0, 0},
           {N, 0x610, 110, 44, 0x7, F20_3, 0x13c, 0},
           {N, 0x620, 44, 31, 0x7, F20_3, 0x146, 0},
           {N, 0x620, 175, 30, 0x7, F20_3, 0x147, 0},
           {N, 0x620, 62, 31, 0x7, F20_3, 0x146, 0},
           {N, 0x620, 156, 30, 0x7, F20_3, 0x147, 0},
           {N, 0x630, 99, 42, 0x7, F20_3, 0x13d, 0},
           {N, 0x630, 121, 42, 0x7, F20_3, 0x13d, 0}},
          flap_page),
     {{0, 0, 220, 60, HAND, 0}},
     {}},
    {"FLAP", 223, false, with({{S, 0x640, 0, 0, 0x3, NONE, 0, 0}}, flap_page), {}, {}},
    {"GEAR", 107, true,
     {{S, 0x200, 0, 0, 0x1, NONE, 0, 0},
      {I, 0x2230, 0, 0, 0x4003, F20_3, 0xa, 1},
      {I, 0x210, 46, 52, 0x3, NONE, 0, 2},
      {I, 0x220, 12, 17, 0x7, F20_3, 0, 1},
      {I, 0x230, 12, 30, 0x7, F20_3, 0, 1},
      {I, 0x240, 12, 44, 0x7, F20_3, 0, 1},
      {I, 0x250, 41, 17, 0x7, F20_3, 0, 1},
      {I, 0x260, 41, 30, 0x7, F20_3, 0, 1},
      {I, 0x270, 41, 44, 0x7, F20_3, 0, 1},
      {I, 0x280, 70, 17, 0x7, F20_3, 0, 1},
      {I, 0x290, 70, 30, 0x7, F20_3, 0, 1},
      {I, 0x300, 70, 44, 0x7, F20_3, 0, 1}},
     {{0, 0, 105, 160, HAND, 0x10022}},
     {0x14d, 0x14e, 0x14c, 0x14b}},
    {"LDGGS", 107, false,
     {{S, 0x2200, 0, 0, 0x1, NONE, 0, 0}, {I, 0x2210, 0, 0, 0x4003, F20_3, 0xa, 1}, {S, 0x2220, 86, 51, 0x7, F20_3, 0, 0}},
     {},
     {}},
    {"OH", 596, true,
     {{S, 0x1550, 0, 0, 0x3, NONE, 0, 0},
      {I, 0x1560, 0, 0, 0x7, F20_3, 0xa, 1},
      {I, 0x1570, 505, 55, 0x3, NONE, 0, 3},
      {I, 0x1580, 456, 69, 0x7, NONE, 0, 1},
      {I, 0x1590, 456, 55, 0x7, NONE, 0, 1},
      {I, 0x1600, 56, 54, 0x3, NONE, 0xd, 2},
      {I, 0x1610, 45, 169, 0x3, NONE, 0xe, 2},
      {I, 0x1620, 195, 169, 0x3, NONE, 0x171, 2},
      {I, 0x1630, 350, 170, 0x3, NONE, 0x26b, 2},
      {I, 0x1640, 401, 155, 0x3, NONE, 0xb, 2},
      {I, 0x1650, 453, 171, 0x3, NONE, 0x170, 2},
      {I, 0x1660, 509, 171, 0x3, NONE, 0x26c, 2},
      {S, 0x1670, 341, 35, 0x3, NONE, 0, 0},
      {S, 0x1680, 409, 35, 0x3, NONE, 0, 0}},
     {{498, 47, 26, 55, HAND, 0},
      {525, 47, 26, 52, HAND, 0},
      {552, 47, 26, 55, HAND, 0},
      {448, 35, 44, 77, HAND, 0},
      {39, 26, 223, 90, HAND, 0x10142},
      {44, 159, 137, 70, HAND, 0x100d7},
      {184, 158, 58, 70, HAND, 0x102c0},
      {342, 162, 42, 72, HAND, 0x1034b},
      {389, 162, 52, 74, HAND, 0x10018},
      {444, 162, 49, 73, HAND, 0x102bf},
      {497, 161, 53, 75, HAND, 0x10348}},
     {0x83, 0xa6, 0xd, 0xa}},
    {"MOH", 313, false,
     {{S, 0x1800, 0, 0, 0x3, NONE, 0, 0},
      {I, 0x1810, 0, 0, 0x4003, F20_3, 0xa, 1},
      {I, 0x1820, 11, 2, 0x3, NONE, 0xe, 2},
      {I, 0x1830, 96, 2, 0x3, NONE, 0x171, 2},
      {I, 0x1830, 196, 2, 0x3, NONE, 0x26b, 2},
      {I, 0x1830, 285, 2, 0x3, NONE, 0xb, 2},
      {I, 0x1830, 239, 2, 0x3, NONE, 0x170, 2}},
     {{9, 0, 59, 36, HAND, 0x100d7},
      {94, 0, 29, 36, HAND, 0x102c0},
      {192, 0, 29, 36, HAND, 0x1034b},
      {282, 0, 29, 36, HAND, 0x10018},
      {236, 0, 29, 36, HAND, 0x102bf}},
     {}},
    {"OHB", 25, false, {{S, 0x1840, 0, 0, 0x1, EMPTY, 0, 0}}, {{0, 0, 24, 24, HAND, 0x10175}}, {}},
    {"ANN", 380, true,
     {{S, 0x1900, 0, 0, 0x1, NONE, 0, 0},
      {I, 0x1910, 141, 65, 0x7, F20_3, 0x2dc, 1},
      {I, 0x1920, 246, 65, 0x7, F20_3, 0x2de, 1},
      {I, 0x1930, 2, 13, 0x7, F20_3, 0xd, 1},
      {I, 0x1940, 36, 52, 0x7, F20_3, 0x2dc, 1},
      {I, 0x1950, 71, 36, 0x7, F20_3, 0x233, 1},
      {I, 0x1960, 71, 52, 0x7, F20_3, 0x23d, 1},
      {I, 0x1970, 106, 0, 0x7, F20_3, 0x2e2, 1},
      {I, 0x1980, 106, 13, 0x7, F20_3, 0x2e2, 1},
      {I, 0x1990, 175, 0, 0x7, F20_3, 0x27e, 1},
      {I, 0x2000, 210, 0, 0x7, F20_3, 0x291, 1},
      {I, 0x2010, 175, 13, 0x7, F20_3, 0x27e, 1},
      {I, 0x2020, 210, 13, 0x7, F20_3, 0x27e, 1},
      {I, 0x2030, 175, 30, 0x7, F20_3, 0x27e, 1},
      {I, 0x2050, 175, 42, 0x7, F20_3, 0x27e, 1},
      {I, 0x2040, 210, 30, 0x7, F20_3, 0x27e, 1},
      {I, 0x2060, 210, 42, 0x7, F20_3, 0x27e, 1},
      {I, 0x2070, 281, 26, 0x7, F20_3, 0x96, 1},
      {I, 0x2080, 316, 26, 0x7, F20_3, 0xb9, 1},
      {I, 0x2090, 285, 39, 0x7, F20_3, 0x27e, 1},
      {I, 0x2100, 319, 39, 0x7, F20_3, 0x27e, 1},
      {I, 0x2110, 350, 26, 0x7, F20_3, 0x143, 1},
      {I, 0x2120, 350, 65, 0x7, F20_3, 0x364, 1}},
     {},
     {0x83, 0xa6}},
    {"GS1", 144, false, {placard(0x2240), lettering(0x2250)}, {}, {}},
    {"GS2", 40, false, {placard(0x2260), lettering(0x2270)}, {}, {}},
    {"GS3", 64, false, {placard(0x2280), lettering(0x2290)}, {}, {}},
    {"GS4", 59, false, {placard(0x2300), lettering(0x2310)}, {}, {}},
    {"GS5", 89, false, {placard(0x2320), lettering(0x2330)}, {}, {}},
    {"GS6", 75, false, {placard(0x2340), lettering(0x2350)}, {}, {}},
};

u32 source_of(const ElementHeader* e) {
    auto* el = const_cast<ElementHeader*>(e);
    switch (e->kind) {
    case ELEMENT_NEEDLE: return as<NeedleElement>(el)->source.id;
    case ELEMENT_SLIDER: return as<SliderElement>(el)->source_y.id;
    case ELEMENT_ICON: return as<IconElement>(el)->source.id;
    default: return 0;
    }
}

class SystemsPanel : public ::testing::TestWithParam<Panel> {};

TEST_P(SystemsPanel, ChainAsTabled) {
    const Panel& p = GetParam();
    testbed::TestBed bed({p.name});
    GaugeHeader* g = bed.host().gauge(p.name);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, p.size);
    EXPECT_EQ(g->callback != nullptr, p.callback);

    const std::vector<ElementHeader*> chain = Host::chain(g);
    ASSERT_EQ(chain.size(), p.chain.size());
    for (std::size_t n = 0; n < chain.size(); ++n) {
        SCOPED_TRACE(std::string(p.name) + " element " + std::to_string(n));
        const ElementHeader* e = chain[n];
        const Row& r = p.chain[n];
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->bitmap, r.bitmap);
        EXPECT_EQ(e->position.x, r.x);
        EXPECT_EQ(e->position.y, r.y);
        EXPECT_EQ(e->image_flags, r.flags);
        EXPECT_EQ(e->gauge, g);
        EXPECT_EQ(e->special, 0u);
        EXPECT_EQ(source_of(e), r.source);
        switch (r.fail) {
        case NONE: EXPECT_EQ(e->failure, nullptr); break;
        case EMPTY:
            ASSERT_NE(e->failure, nullptr);
            EXPECT_EQ(e->failure[0].key, 0u);
            break;
        case F20_3:
            ASSERT_NE(e->failure, nullptr);
            EXPECT_EQ(e->failure[0].key, 20u);
            EXPECT_EQ(e->failure[0].action, 3u);
            EXPECT_EQ(e->failure[1].key, 0u);
            break;
        }
        if (e->kind == ELEMENT_ICON) {
            const auto* icon = reinterpret_cast<const IconElement*>(e);
            EXPECT_EQ(icon->frames, r.frames);
            EXPECT_EQ(icon->switch_type, 0u);
            EXPECT_NE(icon->callback, nullptr);
        }
        if (e->kind == ELEMENT_NEEDLE) {
            const auto* needle = reinterpret_cast<const NeedleElement*>(e);
            EXPECT_EQ(needle->max_degrees_per_tick, 6u);
            EXPECT_NE(needle->callback, nullptr);
        }
    }
}

TEST_P(SystemsPanel, MouseAreasAsTabled) {
    const Panel& p = GetParam();
    testbed::TestBed bed({p.name});
    GaugeHeader* g = bed.host().gauge(p.name);
    const auto areas = Host::mouse_areas(g);
    ASSERT_EQ(areas.size(), p.areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(std::string(p.name) + " area " + std::to_string(i));
        const MOUSERECT& r = *areas[i].rect;
        const Area& a = p.areas[i];
        EXPECT_EQ(r.x, a.x);
        EXPECT_EQ(r.y, a.y);
        EXPECT_EQ(r.w, a.w);
        EXPECT_EQ(r.h, a.h);
        EXPECT_EQ(r.cursor, a.cursor);
        EXPECT_EQ(r.flags, MOUSE_LEFTSINGLE);
        EXPECT_EQ(r.help_id, 0u);
        EXPECT_EQ(r.key_event, a.key_event);
        EXPECT_EQ(r.callback != nullptr, a.key_event == 0);
    }
}

TEST_P(SystemsPanel, BindsItsRecordsInOrder) {
    const Panel& p = GetParam();
    testbed::TestBed bed({p.name});
    EXPECT_EQ(bed.host().bound_ids(p.name), p.binds);
}

INSTANTIATE_TEST_SUITE_P(Systems, SystemsPanel, ::testing::ValuesIn(panels),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Needles and sliders: pivots, point tables and scales.

struct Point3 {
    s32 x, y;
    f64 value;
};

struct NeedleRow {
    const char* gauge;
    u32 n;
    Point pivot;
    std::vector<Point3> points;
};

const NeedleRow needles[] = {
    {"PFCS", 2, {1, 1}, {{123, 53, -20}, {110, 59, 0}, {97, 54, 20}}},
    {"PFCS", 3, {1, 1}, {{29, 33, 0}, {40, 16, 20}}},
    {"PFCS", 4, {1, 1}, {{178, 14, 20}, {189, 30, 0}}},
    {"PFCS", 5, {1, 1}, {{49, 32, 0}, {58, 16, 20}}},
    {"PFCS", 6, {1, 1}, {{160, 15, 20}, {169, 30, 0}}},
    {"PFCS", 7, {1, 1}, {{86, 52, -20}, {82, 43, 0}, {88, 30, 20}}},
    {"PFCS", 8, {1, 1}, {{131, 29, 20}, {136, 40, 0}, {133, 50, -20}}},
    {"PFCS", 10, {1, 3}, {{27, 1, 0}, {42, 3, 50}, {51, 10, 100}, {57, 27, 150}, {12, 48, 350}}},
    {"FLAP", 2, {1, 3}, {{27, 1, 0}, {42, 3, 50}, {51, 10, 100}, {57, 27, 150}, {12, 48, 350}}},
};

TEST(SystemsNeedles, PivotsAndPointTables) {
    testbed::TestBed bed({"PFCS", "FLAP"});
    for (const NeedleRow& row : needles) {
        SCOPED_TRACE(std::string(row.gauge) + " element " + std::to_string(row.n));
        const auto* e = reinterpret_cast<const NeedleElement*>(Host::chain(bed.host().gauge(row.gauge))[row.n]);
        EXPECT_EQ(e->header.reference.x, row.pivot.x);
        EXPECT_EQ(e->header.reference.y, row.pivot.y);
        ASSERT_EQ(e->nonlinearity_count, row.points.size());
        for (std::size_t i = 0; i < row.points.size(); ++i) {
            EXPECT_EQ(e->nonlinearity[i].point.x, row.points[i].x) << i;
            EXPECT_EQ(e->nonlinearity[i].point.y, row.points[i].y) << i;
            EXPECT_EQ(e->nonlinearity[i].value, row.points[i].value) << i;
            EXPECT_EQ(e->nonlinearity[i].host_degrees, 0.0) << i;
        }
    }
}

struct SliderRow {
    const char* gauge;
    u32 n;
    u32 x_source;
    f64 x_scale;
    bool x_callback;
    f64 y_scale;
    bool y_callback;
};

const SliderRow sliders[] = {
    {"PWR", 4, 0, 0, false, -0.006103515625, false},   // power lever 2
    {"PWR", 5, 0, 0, false, -0.006103515625, false},   // power lever 1
    {"PWR", 7, 0x13e, 0.000177001953125, true, 0.00274658203125, false},
    {"PWR", 8, 0x13e, 0.000177001953125, true, 0.00274658203125, false},
    {"PFCS", 11, 0, 0, false, -0.31, true}, {"PFCS", 18, 0, 0, false, -0.31, true},
    {"FLAP", 3, 0, 0, false, -0.31, true},  {"FLAP", 10, 0, 0, false, -0.31, true},
};

TEST(SystemsSliders, ScalesAndCallbacks) {
    testbed::TestBed bed({"PWR", "PFCS", "FLAP"});
    for (const SliderRow& row : sliders) {
        SCOPED_TRACE(std::string(row.gauge) + " element " + std::to_string(row.n));
        const auto* e = reinterpret_cast<const SliderElement*>(Host::chain(bed.host().gauge(row.gauge))[row.n]);
        EXPECT_EQ(e->source_x.id, row.x_source);
        EXPECT_EQ(e->scale_x, row.x_scale);
        EXPECT_EQ(e->callback_x != nullptr, row.x_callback);
        EXPECT_EQ(e->scale_y, row.y_scale);
        EXPECT_EQ(e->callback_y != nullptr, row.y_callback);
    }
}

// ---------------------------------------------------------------------------
// The switch areas: the host sends each area's key event, in the order the
// pilot clicks them.

struct SwitchPanel {
    const char* gauge;
    std::vector<std::size_t> areas;
    std::vector<u32> sent;
};

const SwitchPanel switch_panels[] = {
    {"PWR",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {0x101bf, 0x101c3, 0x101d7, 0x101d3, 0x101c4, 0x101c8, 0x101dc, 0x101d8, 0x100df, 0x100de}},
    {"OH", {4, 5, 6, 7, 8, 9, 10}, {0x10142, 0x100d7, 0x102c0, 0x1034b, 0x10018, 0x102bf, 0x10348}},
    {"MOH", {0, 1, 2, 3, 4}, {0x100d7, 0x102c0, 0x1034b, 0x10018, 0x102bf}},
    {"OHB", {0}, {0x10175}},
    {"GEAR", {0}, {0x10022}},
};

TEST(SystemsSwitches, AreasSendTheirKeyEventsInOrder) {
    for (const SwitchPanel& p : switch_panels) {
        SCOPED_TRACE(p.gauge);
        testbed::TestBed bed({p.gauge});
        bed.frame(1000);
        std::vector<Key> sent;
        for (std::size_t area : p.areas)
            for (const Key& k : keys(bed.click(p.gauge, area).key_events))
                sent.push_back(k);
        std::vector<Key> expected;
        for (u32 id : p.sent)
            expected.push_back({id, 0});
        EXPECT_EQ(sent, expected);
        // The switches themselves change nothing until the simulator answers.
        EXPECT_TRUE(bed.frame(1055).key_events.empty());
    }
}

// Each lit overlay and placard lettering shows while the panel lights are on.
TEST(SystemsLighting, OverlaysFollowThePanelLights) {
    const std::vector<std::pair<const char*, u32>> overlays = {
        {"PWR", 1}, {"GEAR", 1}, {"LDGGS", 1}, {"OH", 1},  {"MOH", 1},  {"GS1", 1},
        {"GS2", 1}, {"GS3", 1},  {"GS4", 1},   {"GS5", 1}, {"GS6", 1},
    };
    std::vector<std::string> names;
    for (const auto& [g, n] : overlays)
        names.push_back(g);
    testbed::TestBed bed(names);
    for (f64 lights : {0.0, 1.0, 0.0}) {
        bed.set(VAR_PANEL_LIGHTS, lights).frames(1);
        for (const auto& [g, n] : overlays)
            EXPECT_EQ(bed.element(g, n).value, lights != 0 ? 1.0 : -1.0) << g << " lights " << lights;
    }
}

}  // namespace
