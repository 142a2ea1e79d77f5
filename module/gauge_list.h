// Every gauge of the module, in the order the simulator finds them in
// Linkage: the name of its header in the source (NAME_gauge, defined in the
// gauge's own file with the name the panel system knows it by). A new gauge
// is one line here; the header declarations, Linkage, the gauge count and
// the tests' sweep over every gauge follow from it.
#pragma once

#define COCKPIT_GAUGES(X)                                                                                        \
    X(efis3) X(gear) X(clk) X(nd) X(pfcs) X(flap) X(eadi) X(ehsi) X(ap1) X(ap2) X(satt) X(gpws) X(wcomp) X(oh)   \
        X(pwr) X(moh) X(ohb) X(gps) X(ann) X(ldggs) X(gs1) X(gs2) X(gs3) X(gs4) X(gs5) X(gs6)

#define COCKPIT_COUNT_GAUGE(name) +1
// How many gauges Linkage lists (its list then ends with a null entry).
constexpr unsigned COCKPIT_GAUGE_COUNT = 0 COCKPIT_GAUGES(COCKPIT_COUNT_GAUGE);
#undef COCKPIT_COUNT_GAUGE
