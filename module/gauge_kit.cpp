#include "module/gauge_kit.h"

#include <atomic>
#include <cassert>
#include <charconv>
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

bool bind_and_refresh(s32 service, MODULE_VAR* const* records, std::size_t count) {
    if (service == SERVICE_INSTALL) {
        for (std::size_t i = 0; i < count; ++i)
            initialize_var(*records[i]);
        return false;
    }
    if (service != SERVICE_PRE_UPDATE)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        lookup_var(*records[i]);
    return true;
}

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

namespace {

// Holds the x87 precision control at 53 bits (IEEE double) while it lives,
// and puts back what was there. Only 32-bit x86 has x87 code to run.
struct X87DoublePrecision {
#if defined(__i386__)
    unsigned short before = 0;
    X87DoublePrecision() {
        __asm__ volatile("fnstcw %0" : "=m"(before));
        unsigned short held = static_cast<unsigned short>((before & ~0x300) | 0x200);
        __asm__ volatile("fldcw %0" : : "m"(held));
    }
    ~X87DoublePrecision() { __asm__ volatile("fldcw %0" : : "m"(before)); }
#endif
};

// A format that is one fixed-point conversion and nothing else:
// "%[0][width][.precision]f", as the baro and frequency readouts use.
struct FixedFormat {
    bool zero = false;
    int width = 0;
    int precision = 6;
};

bool parse_fixed(const char* f, FixedFormat& out) {
    if (*f++ != '%')
        return false;
    if (*f == '0')
        out.zero = true, ++f;
    for (int digits = 0; *f >= '0' && *f <= '9'; ++f)
        if (++digits > 2)
            return false;
        else
            out.width = out.width * 10 + (*f - '0');
    if (*f == '.') {
        ++f;
        out.precision = 0;
        for (int digits = 0; *f >= '0' && *f <= '9'; ++f)   // GCOVR_EXCL_BR_LINE: the gauges' precisions end in a letter
            if (++digits > 2)
                return false;
            else
                out.precision = out.precision * 10 + (*f - '0');
    }
    return f[0] == 'f' && f[1] == '\0';
}

// The C formatter's text of one fixed-point conversion, digit for digit:
// both round the exact binary value to the nearest, ties to even, and spell
// NaN and infinity "nan" and "inf" with their sign. The readouts change every
// frame, and the C formatter's general machinery costs several times this.
std::size_t write_fixed(char* out, const FixedFormat& f, f64 v) {
    // The widest: a sign, 309 integer digits, the point, 99 decimals.
    char body[420];
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::to_chars(body, body + sizeof body, v, std::chars_format::fixed, f.precision);
    std::size_t len = ec == std::errc{} ? static_cast<std::size_t>(end - body) : 0;   // GCOVR_EXCL_BR_LINE: fits 2-digit precisions
#else
    // A C++ library without the floating-point forms (the WebAssembly
    // build's): the C formatter itself, whose text this is.
    int n = std::snprintf(body, sizeof body, "%.*f", f.precision, v);
    std::size_t len = n > 0 && static_cast<std::size_t>(n) < sizeof body ? static_cast<std::size_t>(n) : 0;
#endif
    std::size_t fill = static_cast<std::size_t>(f.width) > len ? static_cast<std::size_t>(f.width) - len : 0;
    if (fill > 0 && f.zero && std::isfinite(v)) {
        // Zeros go between the sign and the digits.
        std::size_t sign = body[0] == '-' ? 1 : 0;
        std::memcpy(out, body, sign);
        std::memset(out + sign, '0', fill);
        std::memcpy(out + sign + fill, body + sign, len - sign);
        return len + fill;
    }
    std::memset(out, ' ', fill);
    std::memcpy(out + fill, body, len);
    return fill + len;
}

}  // namespace

void format_text_std(StringElement* s, const char* format, ...) {
    if (s->text == nullptr)
        return;
    std::va_list args;
    va_start(args, format);
    FixedFormat fixed;
    if (parse_fixed(format, fixed)) {
        char text[520];
        std::size_t len = write_fixed(text, fixed, va_arg(args, f64));
        if (len > s->char_count)
            len = s->char_count;
        std::memcpy(s->text, text, len);
        s->text[len] = '\0';
    } else {
        // The C formatter's floating-point conversions are x87 code on the
        // simulator's 32-bit Windows: they run at the double precision they
        // were written for, whatever the simulator left set.
        [[maybe_unused]] X87DoublePrecision held;
        std::vsnprintf(s->text, static_cast<std::size_t>(s->char_count) + 1, format, args);
    }
    va_end(args);
}

namespace {

struct KnownChain {
    ElementHeader* const* elements;   // elements[0] is the root
    u32 count;
};

// Every chain of the module: a few dozen, linked while it loads.
constexpr std::size_t MAX_CHAINS = 64;
KnownChain known_chains[MAX_CHAINS];
std::size_t known_count = 0;
// The chain last looked up: a gauge hides and shows its own elements one
// after another.
std::atomic<const KnownChain*> last_chain{nullptr};

const KnownChain* chain_of(ElementHeader* root) {
    const KnownChain* c = last_chain.load(std::memory_order_relaxed);
    if (c != nullptr && c->elements[0] == root)
        return c;
    for (std::size_t i = 0; i < known_count; ++i)
        if (known_chains[i].elements[0] == root) {
            last_chain.store(&known_chains[i], std::memory_order_relaxed);
            return &known_chains[i];
        }
    return nullptr;
}

// Element n of root's chain, as stepping n links from it reaches; null past
// the last element.
ElementHeader* chain_element(ElementHeader* root, u32 n, bool& known) {
    const KnownChain* c = chain_of(root);
    known = c != nullptr;
    if (c == nullptr)
        return nullptr;
    ElementHeader* e = n < c->count ? c->elements[n] : nullptr;
    // The links say the same (checked where assertions are on).
    assert(e == set_chain_element_flags(root, n, 0));
    return e;
}

}  // namespace

void remember_chain(ElementHeader* const* elements, u32 count) {
    if (count > 0 && known_count < MAX_CHAINS)
        known_chains[known_count++] = {elements, count};
}

void hide(ElementHeader* root, u32 n) {
    bool known = false;
    if (ElementHeader* e = chain_element(root, n, known))
        e->image_flags |= IMAGE_HIDDEN;
    else if (!known)
        set_chain_element_flags(root, n, IMAGE_HIDDEN);
}

void show(ElementHeader* root, u32 n) {
    bool known = false;
    if (ElementHeader* e = chain_element(root, n, known))
        e->image_flags &= ~IMAGE_HIDDEN;
    else if (!known)
        clear_chain_element_flags(root, n, IMAGE_HIDDEN);
}

const FailurePair fail_20_3[] = {{20, 3}, {0, 0}};
const FailurePair fail_20_1[] = {{20, 1}, {0, 0}};
const FailurePair fail_12_1[] = {{12, 1}, {0, 0}};
