// Every gauge's mouse table as the simulator walks it: one parent area, its
// child areas, the parent's end, the table's end. panelhost only reads the
// children, so a table with its rows out of order would click as it should
// here and be misread by the simulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel.h"
#include "tests/testbed/testbed.h"

namespace {

// The kinds of a table's rows as letters, by the numbers the simulator reads:
// P parent (1), C child (2), E parent's end (3), 0 table's end (0), ? any other.
std::string shape(const MOUSERECT* r) {
    std::string s;
    for (; s.size() < 200; ++r) {
        const u32 kind = r->kind;
        s += kind == 1 ? 'P' : kind == 2 ? 'C' : kind == 3 ? 'E' : kind == 0 ? '0' : '?';
        if (kind == 0)
            break;
    }
    return s;
}

TEST(MouseTables, EachIsOneParentItsChildrenAndTheEnds) {
    testbed::TestBed bed;
    for (GaugeHeader* g : bed.host().gauges()) {
        if (g->mouse == nullptr)
            continue;
        std::string s = shape(g->mouse);
        std::string children(panelhost::Host::mouse_areas(g).size(), 'C');
        EXPECT_EQ(s, "P" + children + "E0") << g->name;
    }
}

// The parent, its end and the table's end are no areas of their own: the
// simulator would take a box, a cursor or an action on them for the whole
// gauge. Only the parent may carry the gauge's help text.
TEST(MouseTables, TheirParentAndEndsCarryNoBoxCursorOrAction) {
    testbed::TestBed bed;
    for (GaugeHeader* g : bed.host().gauges()) {
        if (g->mouse == nullptr)
            continue;
        for (const MOUSERECT* r = g->mouse;; ++r) {
            SCOPED_TRACE(std::string(g->name) + " row " + std::to_string(r - g->mouse));
            if (r->kind != MOUSE_CHILD) {
                EXPECT_EQ((std::vector<s32>{r->x, r->y, r->w, r->h, r->cursor}),
                          (std::vector<s32>{0, 0, 0, 0, CURSOR_NONE}));
                EXPECT_EQ((std::vector<u32>{r->flags, r->key_event, r->api}), (std::vector<u32>{0, 0, 0}));
                EXPECT_EQ(r->callback, nullptr);
                if (r->kind != MOUSE_PARENT) {
                    EXPECT_EQ(r->help_id, 0u);
                }
            }
            if (r->kind == MOUSE_END || r - g->mouse >= 200)
                break;
        }
    }
}

}  // namespace
