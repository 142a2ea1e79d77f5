// The records the simulator reads, pinned to the sizes and field offsets its
// 32-bit Windows (i686) module has. A field that moves by one byte would have
// the simulator read a needle's callback from the middle of a variable record:
// the build stops instead.
//
// The numbers are the i686 mingw-w64 compiler's own for host/panel.h. They
// hold for every 32-bit build: the Windows DLL, and the 32-bit Linux build
// that stands in for it (cmake/linux-i686.cmake). That build needs
// -malign-double: the i386 Linux ABI aligns a double to 4 bytes inside a
// record, where Windows aligns it to 8 (every element record after its
// header, and every MODULE_VAR after its id, would move). The 64-bit builds
// have their own layout, seen only by panelhost: nothing is pinned there.
#pragma once

#include <cstddef>
#include <cstdint>

#if UINTPTR_MAX == 0xFFFFFFFFu

#define PANEL_RECORD_SIZE(record, bytes) \
    static_assert(sizeof(record) == (bytes), #record " is not the simulator's " #bytes " bytes")
#define PANEL_FIELD_AT(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " is not at the simulator's offset " #offset)

// clang-format off
PANEL_RECORD_SIZE(MODULE_VAR,         32);
PANEL_FIELD_AT(MODULE_VAR,         id,                       0);
PANEL_FIELD_AT(MODULE_VAR,         host_ptr,                 4);
PANEL_FIELD_AT(MODULE_VAR,         host_type,                8);
PANEL_FIELD_AT(MODULE_VAR,         value,                    16);
PANEL_FIELD_AT(MODULE_VAR,         previous,                 24);

PANEL_RECORD_SIZE(Point,              8);

PANEL_RECORD_SIZE(FailurePair,        8);
PANEL_FIELD_AT(FailurePair,        key,                      0);
PANEL_FIELD_AT(FailurePair,        action,                   4);

PANEL_RECORD_SIZE(NonlinearityEntry,  24);
PANEL_FIELD_AT(NonlinearityEntry,  point,                    0);
PANEL_FIELD_AT(NonlinearityEntry,  value,                    8);
PANEL_FIELD_AT(NonlinearityEntry,  host_degrees,             16);

PANEL_RECORD_SIZE(ElementHeader,      44);
PANEL_FIELD_AT(ElementHeader,      kind,                     0);
PANEL_FIELD_AT(ElementHeader,      bitmap,                   4);
PANEL_FIELD_AT(ElementHeader,      position,                 8);
PANEL_FIELD_AT(ElementHeader,      reference,                16);
PANEL_FIELD_AT(ElementHeader,      gauge,                    24);
PANEL_FIELD_AT(ElementHeader,      child_list,               28);
PANEL_FIELD_AT(ElementHeader,      failure,                  32);
PANEL_FIELD_AT(ElementHeader,      image_flags,              36);
PANEL_FIELD_AT(ElementHeader,      special,                  40);

PANEL_RECORD_SIZE(StaticElement,      44);

PANEL_RECORD_SIZE(NeedleElement,      96);
PANEL_FIELD_AT(NeedleElement,      source,                   48);
PANEL_FIELD_AT(NeedleElement,      nonlinearity,             80);
PANEL_FIELD_AT(NeedleElement,      nonlinearity_count,       84);
PANEL_FIELD_AT(NeedleElement,      max_degrees_per_tick,     88);
PANEL_FIELD_AT(NeedleElement,      callback,                 92);

PANEL_RECORD_SIZE(StringElement,      224);
PANEL_FIELD_AT(StringElement,      source,                   48);
PANEL_FIELD_AT(StringElement,      text,                     144);
PANEL_FIELD_AT(StringElement,      box_w,                    148);
PANEL_FIELD_AT(StringElement,      box_h,                    152);
PANEL_FIELD_AT(StringElement,      text_color,               156);
PANEL_FIELD_AT(StringElement,      background_color,         160);
PANEL_FIELD_AT(StringElement,      highlight_color,          164);
PANEL_FIELD_AT(StringElement,      font,                     168);
PANEL_FIELD_AT(StringElement,      font_weight,              200);
PANEL_FIELD_AT(StringElement,      charset,                  204);
PANEL_FIELD_AT(StringElement,      draw_flags,               208);
PANEL_FIELD_AT(StringElement,      char_count,               212);
PANEL_FIELD_AT(StringElement,      callback,                 216);

PANEL_RECORD_SIZE(SliderElement,      136);
PANEL_FIELD_AT(SliderElement,      source_x,                 48);
PANEL_FIELD_AT(SliderElement,      scale_x,                  80);
PANEL_FIELD_AT(SliderElement,      source_y,                 88);
PANEL_FIELD_AT(SliderElement,      scale_y,                  120);
PANEL_FIELD_AT(SliderElement,      callback_x,               128);
PANEL_FIELD_AT(SliderElement,      callback_y,               132);

PANEL_RECORD_SIZE(IconElement,        112);
PANEL_FIELD_AT(IconElement,        source,                   48);
PANEL_FIELD_AT(IconElement,        switch_type,              80);
PANEL_FIELD_AT(IconElement,        reserved,                 84);
PANEL_FIELD_AT(IconElement,        frames,                   100);
PANEL_FIELD_AT(IconElement,        callback,                 104);

PANEL_RECORD_SIZE(MovingElement,      152);
PANEL_FIELD_AT(MovingElement,      source_x,                 48);
PANEL_FIELD_AT(MovingElement,      min_x,                    80);
PANEL_FIELD_AT(MovingElement,      max_x,                    88);
PANEL_FIELD_AT(MovingElement,      source_y,                 96);
PANEL_FIELD_AT(MovingElement,      min_y,                    128);
PANEL_FIELD_AT(MovingElement,      max_y,                    136);
PANEL_FIELD_AT(MovingElement,      callback_x,               144);
PANEL_FIELD_AT(MovingElement,      callback_y,               148);

PANEL_RECORD_SIZE(SpriteElement,      192);
PANEL_FIELD_AT(SpriteElement,      source_x,                 48);
PANEL_FIELD_AT(SpriteElement,      scale_x,                  80);
PANEL_FIELD_AT(SpriteElement,      source_y,                 88);
PANEL_FIELD_AT(SpriteElement,      scale_y,                  120);
PANEL_FIELD_AT(SpriteElement,      source_rotation,          128);
PANEL_FIELD_AT(SpriteElement,      scale_rotation,           160);
PANEL_FIELD_AT(SpriteElement,      texture_scale_x,          168);
PANEL_FIELD_AT(SpriteElement,      texture_scale_y,          172);
PANEL_FIELD_AT(SpriteElement,      callback_x,               176);
PANEL_FIELD_AT(SpriteElement,      callback_y,               180);
PANEL_FIELD_AT(SpriteElement,      callback_rotation,        184);

PANEL_RECORD_SIZE(MOUSERECT,          44);
PANEL_FIELD_AT(MOUSERECT,          kind,                     0);
PANEL_FIELD_AT(MOUSERECT,          x,                        4);
PANEL_FIELD_AT(MOUSERECT,          y,                        8);
PANEL_FIELD_AT(MOUSERECT,          w,                        12);
PANEL_FIELD_AT(MOUSERECT,          h,                        16);
PANEL_FIELD_AT(MOUSERECT,          cursor,                   20);
PANEL_FIELD_AT(MOUSERECT,          help_id,                  24);
PANEL_FIELD_AT(MOUSERECT,          flags,                    28);
PANEL_FIELD_AT(MOUSERECT,          key_event,                32);
PANEL_FIELD_AT(MOUSERECT,          callback,                 36);
PANEL_FIELD_AT(MOUSERECT,          api,                      40);

PANEL_RECORD_SIZE(GaugeHeader,        120);
PANEL_FIELD_AT(GaugeHeader,        version,                  0);
PANEL_FIELD_AT(GaugeHeader,        name,                     4);
PANEL_FIELD_AT(GaugeHeader,        elements,                 8);
PANEL_FIELD_AT(GaugeHeader,        query,                    12);
PANEL_FIELD_AT(GaugeHeader,        install,                  16);
PANEL_FIELD_AT(GaugeHeader,        initialize,               20);
PANEL_FIELD_AT(GaugeHeader,        update,                   24);
PANEL_FIELD_AT(GaugeHeader,        generate,                 28);
PANEL_FIELD_AT(GaugeHeader,        draw,                     32);
PANEL_FIELD_AT(GaugeHeader,        kill,                     36);
PANEL_FIELD_AT(GaugeHeader,        reserved0,                40);
PANEL_FIELD_AT(GaugeHeader,        size,                     44);
PANEL_FIELD_AT(GaugeHeader,        reserved1,                48);
PANEL_FIELD_AT(GaugeHeader,        mouse,                    80);
PANEL_FIELD_AT(GaugeHeader,        callback,                 84);
PANEL_FIELD_AT(GaugeHeader,        host_words,               88);

PANEL_RECORD_SIZE(PANELS,             40);
PANEL_FIELD_AT(PANELS,             element_list_query,       0);
PANEL_FIELD_AT(PANELS,             element_list_install,     4);
PANEL_FIELD_AT(PANELS,             element_list_initialize,  8);
PANEL_FIELD_AT(PANELS,             element_list_update,      12);
PANEL_FIELD_AT(PANELS,             element_list_generate,    16);
PANEL_FIELD_AT(PANELS,             element_list_plot,        20);
PANEL_FIELD_AT(PANELS,             element_list_kill,        24);
PANEL_FIELD_AT(PANELS,             trigger_key_event,        28);
PANEL_FIELD_AT(PANELS,             initialize_var,           32);
PANEL_FIELD_AT(PANELS,             lookup_var,               36);

PANEL_RECORD_SIZE(MODULE_LINKAGE,     28);    // and 4 bytes more for each gauge:
PANEL_RECORD_SIZE(ModuleLinkage<1>,   32);
PANEL_FIELD_AT(MODULE_LINKAGE,     module_id,                0);
PANEL_FIELD_AT(MODULE_LINKAGE,     module_init,              4);
PANEL_FIELD_AT(MODULE_LINKAGE,     module_deinit,            8);
PANEL_FIELD_AT(MODULE_LINKAGE,     flags,                    12);
PANEL_FIELD_AT(MODULE_LINKAGE,     priority,                 16);
PANEL_FIELD_AT(MODULE_LINKAGE,     version,                  20);
PANEL_FIELD_AT(MODULE_LINKAGE,     gauges,                   24);

PANEL_RECORD_SIZE(ImportEntry,        8);
PANEL_FIELD_AT(ImportEntry,        id,                       0);
PANEL_FIELD_AT(ImportEntry,        table,                    4);

PANEL_RECORD_SIZE(IMPORT_TABLE,       16);
PANEL_FIELD_AT(IMPORT_TABLE,       panels,                   0);
PANEL_FIELD_AT(IMPORT_TABLE,       end,                      8);
// clang-format on

#undef PANEL_RECORD_SIZE
#undef PANEL_FIELD_AT

#endif
