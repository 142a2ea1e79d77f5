#include "module/linkage.h"

#include "module/gauge_kit.h"
#include "sound/sound.h"

extern "C" {

MODULE_EXPORT CockpitLinkage Linkage = {
    MODULE_ID,
    module_init,
    module_deinit,
    0,
    0,
    MODULE_VERSION,
#define COCKPIT_GAUGE_ENTRY(name) &name##_gauge,
    {COCKPIT_GAUGES(COCKPIT_GAUGE_ENTRY) nullptr},
#undef COCKPIT_GAUGE_ENTRY
};

MODULE_EXPORT IMPORT_TABLE ImportTable = {
    {IMPORT_PANELS, nullptr},
    {0, nullptr},
};

}  // extern "C"

void HOSTCALL module_init() { sound_startup(); }
void HOSTCALL module_deinit() { sound_shutdown(); }

namespace {
ElementHeader* first_root() { return efis3_gauge.elements[0]; }
}  // namespace

void HOSTCALL gauge_query() { panels()->element_list_query(first_root()); }
void HOSTCALL gauge_install(void* resource_handle) { panels()->element_list_install(first_root(), resource_handle); }
void HOSTCALL gauge_initialize() { panels()->element_list_initialize(first_root()); }
void HOSTCALL gauge_update() { panels()->element_list_update(first_root()); }
void HOSTCALL gauge_generate(u32 phase) { panels()->element_list_generate(first_root(), phase); }
void HOSTCALL gauge_draw() { panels()->element_list_plot(first_root()); }
void HOSTCALL gauge_kill() { panels()->element_list_kill(first_root()); }

f64 HOSTCALL panel_lights_icon_cb(ElementHeader* e) { return source_value(e) != 0.0 ? 1.0 : -1.0; }
f64 HOSTCALL glideslope_scale_icon_cb(ElementHeader* e) { return source_value(e) != 0.0 ? 1.0 : -1.0; }
f64 HOSTCALL pass_value_cb(ElementHeader* e) { return source_value(e); }

f64 HOSTCALL pass_y_value_cb(ElementHeader* e) {
    switch (e->kind) {
    case ELEMENT_SLIDER: return as<SliderElement>(e)->source_y.value;
    case ELEMENT_MOVING: return as<MovingElement>(e)->source_y.value;
    case ELEMENT_SPRITE: return as<SpriteElement>(e)->source_y.value;
    default: return source_value(e);
    }
}

f64 HOSTCALL constant_one_cb(ElementHeader*) { return 1.0; }
