// The records the host finds in the module, and the module's start and end.
#pragma once

#include "host/panel.h"

extern "C" {
extern MODULE_EXPORT MODULE_LINKAGE Linkage;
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

// The 26 gauge headers, in Linkage order.
extern GaugeHeader efis3_gauge, gear_gauge, clk_gauge, nd_gauge, pfcs_gauge, flap_gauge, eadi_gauge, ehsi_gauge,
    ap1_gauge, ap2_gauge, satt_gauge, gpws_gauge, wcomp_gauge, oh_gauge, pwr_gauge, moh_gauge, ohb_gauge, gps_gauge,
    ann_gauge, ldggs_gauge, gs1_gauge, gs2_gauge, gs3_gauge, gs4_gauge, gs5_gauge, gs6_gauge;

// Element callbacks several gauges share.
f64 HOSTCALL panel_lights_icon_cb(ElementHeader* e);
f64 HOSTCALL glideslope_scale_icon_cb(ElementHeader* e);
f64 HOSTCALL pass_value_cb(ElementHeader* e);
f64 HOSTCALL pass_y_value_cb(ElementHeader* e);
f64 HOSTCALL constant_one_cb(ElementHeader* e);
