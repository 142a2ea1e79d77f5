// Every gauge's mouse table as the simulator walks it: one parent area, its
// child areas, the parent's end, the table's end. panelhost only reads the
// children, so a table with its rows out of order would click as it should
// here and be misread by the simulator.
#include <gtest/gtest.h>

#include <string>

#include "host/panel.h"
#include "tests/testbed/testbed.h"

namespace {

// The kinds of a table's rows as letters: P parent, C child, E parent's end, 0 table's end.
std::string shape(const MOUSERECT* r) {
    std::string s;
    for (; s.size() < 200; ++r) {
        s += r->kind == MOUSE_PARENT ? 'P' : r->kind == MOUSE_CHILD ? 'C' : r->kind == MOUSE_PARENT_END ? 'E' : '0';
        if (r->kind == MOUSE_END)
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

}  // namespace
