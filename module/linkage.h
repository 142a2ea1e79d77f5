// The records the host finds in the module, and the module's start and end.
#pragma once

#include "host/panel.h"
#include "module/gauge_list.h"

// Linkage sized to the module's gauges and the null entry that ends them.
using CockpitLinkage = ModuleLinkage<COCKPIT_GAUGE_COUNT>;

extern "C" {
extern MODULE_EXPORT CockpitLinkage Linkage;
extern MODULE_EXPORT IMPORT_TABLE ImportTable;
}

void HOSTCALL module_init();
void HOSTCALL module_deinit();

// The seven routines every gauge header carries. Each hands the host's service
// of the same role the root element of the first gauge.
void HOSTCALL gauge_query();
void HOSTCALL gauge_install(void* resource_handle);
void HOSTCALL gauge_initialize();
void HOSTCALL gauge_update();
void HOSTCALL gauge_generate(u32 phase);
void HOSTCALL gauge_draw();
void HOSTCALL gauge_kill();

// The gauge headers, in Linkage order.
#define COCKPIT_DECLARE_GAUGE(name) extern GaugeHeader name##_gauge;
COCKPIT_GAUGES(COCKPIT_DECLARE_GAUGE)
#undef COCKPIT_DECLARE_GAUGE

// Element callbacks several gauges share.
f64 HOSTCALL panel_lights_icon_cb(ElementHeader* e);
f64 HOSTCALL glideslope_scale_icon_cb(ElementHeader* e);
f64 HOSTCALL pass_value_cb(ElementHeader* e);
f64 HOSTCALL pass_y_value_cb(ElementHeader* e);
f64 HOSTCALL constant_one_cb(ElementHeader* e);
