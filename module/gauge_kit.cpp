#include "module/gauge_kit.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "module/linkage.h"
#include "platform/platform.h"

PANELS* panels() { return ImportTable.panels.table; }

void initialize_var(MODULE_VAR& var) { panels()->initialize_var(&var); }
void lookup_var(MODULE_VAR& var) { panels()->lookup_var(&var); }
void trigger_key_event(u32 event_id, u32 value) { panels()->trigger_key_event(event_id, value); }

s32 trunc_i32(f64 x) {
    // NaN fails both comparisons.
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<s32>(x);
}

f64 ms_since(f64 start_ms) {
    f64 elapsed = static_cast<f64>(platform::time_ms()) - start_ms;
    if (elapsed < 0)
        elapsed += 4294967296.0;
    return elapsed;
}

f64 source_value(ElementHeader* e) {
    switch (e->kind) {
    case ELEMENT_NEEDLE: return as<NeedleElement>(e)->source.value;
    case ELEMENT_STRING: return as<StringElement>(e)->source[0].value;
    case ELEMENT_SLIDER: return as<SliderElement>(e)->source_x.value;
    case ELEMENT_ICON: return as<IconElement>(e)->source.value;
    case ELEMENT_MOVING: return as<MovingElement>(e)->source_x.value;
    case ELEMENT_SPRITE: return as<SpriteElement>(e)->source_x.value;
    default: return 0.0;
    }
}

u32 source_bits(ElementHeader* e) { return var_bits(MODULE_VAR{0, nullptr, 0, source_value(e), 0.0}); }

const char* var_text(const MODULE_VAR& var) {
    const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(var_bits(var)));
    return text != nullptr ? text : "";
}

void set_text(StringElement* s, const char* text) {
    if (s->text == nullptr)
        return;
    std::size_t len = std::strlen(text);
    if (len > s->char_count)
        len = s->char_count;
    std::memcpy(s->text, text, len);
    s->text[len] = '\0';
}

void format_text(StringElement* s, const char* format, ...) {
    if (s->text == nullptr)
        return;
    std::va_list args;
    va_start(args, format);
    platform::format_int_v(s->text, static_cast<std::size_t>(s->char_count) + 1, format, args);
    va_end(args);
}

void format_text_std(StringElement* s, const char* format, ...) {
    if (s->text == nullptr)
        return;
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(s->text, static_cast<std::size_t>(s->char_count) + 1, format, args);
    va_end(args);
}

void hide(ElementHeader* root, u32 n) { set_chain_element_flags(root, n, IMAGE_HIDDEN); }
void show(ElementHeader* root, u32 n) { clear_chain_element_flags(root, n, IMAGE_HIDDEN); }

const FailurePair fail_20_3[] = {{20, 3}, {0, 0}};
const FailurePair fail_20_1[] = {{20, 1}, {0, 0}};
const FailurePair fail_12_1[] = {{12, 1}, {0, 0}};
