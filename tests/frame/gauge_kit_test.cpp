// The helpers every gauge is written with: conversions that must be defined
// for every value the simulator can hand over, bounded texts, the low 32 bits
// of a value, chain linking, and the element callbacks several gauges share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "panelhost/core/host.h"
#include "platform/platform.h"
#include "tests/frame/int_format_cases.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double denormal = std::numeric_limits<double>::denorm_min();

TEST(Truncation, DefinedForEveryDouble) {
    struct Case {
        double x;
        s32 i;
        u32 u;
    } cases[] = {
        {nan_, INT32_MIN, 0x80000000u},
        {inf, INT32_MIN, 0x80000000u},
        {-inf, INT32_MIN, 0x80000000u},
        {1e300, INT32_MIN, 0x80000000u},
        {-1e300, INT32_MIN, 0x80000000u},
        {denormal, 0, 0},
        {-denormal, 0, 0},
        {-0.0, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, 0xFFFFFFFFu},
        {-1300.7, -1300, static_cast<u32>(-1300)},
        {2147483647.0, INT32_MAX, 0x7FFFFFFFu},
        {2147483647.99, INT32_MAX, 0x7FFFFFFFu},
        {2147483648.0, INT32_MIN, 0x80000000u},          // 2^31: out of range
        {4294967295.0, INT32_MIN, 0x80000000u},          // a u32 value, but out of the i32 range
        {4294967296.0, INT32_MIN, 0x80000000u},          // 2^32
        {-2147483648.0, INT32_MIN, 0x80000000u},         // exactly the lower limit
        {-2147483648.99, INT32_MIN, 0x80000000u},        // truncates onto the limit
        {-2147483649.0, INT32_MIN, 0x80000000u},         // -2^31 - 1: out of range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trunc_i32(c.x), c.i) << "x = " << c.x;
        EXPECT_EQ(trunc_u32(c.x), c.u) << "x = " << c.x;
        EXPECT_EQ(key_value(c.x), c.u) << "x = " << c.x;
    }
    // Just inside the top: the largest double below 2^31 still converts.
    EXPECT_EQ(trunc_i32(std::nextafter(2147483648.0, 0.0)), INT32_MAX);
    EXPECT_EQ(trunc_i32(std::nextafter(-2147483649.0, 0.0)), INT32_MIN);
}

// A string element with a host buffer of char_count + 1 bytes followed by
// guard bytes that must survive every write.
struct StringFixture {
    StringElement s{};
    std::vector<char> buf;
    static constexpr std::size_t guard = 16;
    explicit StringFixture(u32 char_count) {
        s.header.kind = ELEMENT_STRING;
        s.char_count = char_count;
        buf.assign(char_count + 1 + guard, '#');
        s.text = buf.data();
    }
    std::string text() const { return std::string(s.text); }
    bool guard_intact() const {
        for (std::size_t i = s.char_count + 1; i < buf.size(); ++i)
            if (buf[i] != '#')
                return false;
        return true;
    }
};

TEST(Texts, SetTextCutsAtTheCharacterCountAndTerminates) {
    struct Case {
        u32 count;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "ABC", ""}, {0, "", ""}, {1, "ABC", "A"}, {3, "ABC", "ABC"}, {3, "ABCD", "ABC"},
        {5, "", ""},    {5, "AB", "AB"},
    };
    for (const auto& c : cases) {
        StringFixture f(c.count);
        set_text(&f.s, c.in);
        EXPECT_EQ(f.text(), c.out) << "count " << c.count << " text '" << c.in << "'";
        EXPECT_TRUE(f.guard_intact()) << "count " << c.count << " text '" << c.in << "'";
    }
}

TEST(Texts, FormattingCutsAtTheCharacterCount) {
    struct Case {
        u32 count;
        const char* expected_int;     // format_text(s, "%5d", -12345)
        const char* expected_float;   // format_text_std(s, "%.2f", 29.92)
    } cases[] = {
        {0, "", ""}, {1, "-", "2"}, {3, "-12", "29."}, {5, "-1234", "29.92"}, {6, "-12345", "29.92"},
        {20, "-12345", "29.92"},
    };
    for (const auto& c : cases) {
        StringFixture f(c.count);
        format_text(&f.s, "%5d", -12345);
        EXPECT_EQ(f.text(), c.expected_int) << "count " << c.count;
        EXPECT_TRUE(f.guard_intact()) << "count " << c.count;
        format_text_std(&f.s, "%.2f", 29.92);
        EXPECT_EQ(f.text(), c.expected_float) << "count " << c.count;
        EXPECT_TRUE(f.guard_intact()) << "count " << c.count;
    }
    // A text argument longer than anything the platform formats at once.
    StringFixture f(4);
    std::string huge(5000, 'W');
    format_text(&f.s, " %4s", huge.c_str());
    EXPECT_EQ(f.text(), " WWW");
    EXPECT_TRUE(f.guard_intact());
    format_text_std(&f.s, "%f", 1e300);   // over 300 characters before the cut
    EXPECT_EQ(f.text(), "1000");
    EXPECT_TRUE(f.guard_intact());
}

// Integer texts follow the system's formatter, flags and all: a format it
// does not know shows on the panel as letters.
TEST(Texts, IntegerFormatsFollowTheSystemFormatter) {
    for (const IntFormatCase& c : INT_FORMAT_CASES) {
        char out[64];
        format_int(out, sizeof out, c.format, c.a, c.b);
        EXPECT_STREQ(out, c.expected) << "format \"" << c.format << "\"";
    }
}

// Within the grammar both know, the system's formatter pads, signs and cuts
// exactly as the C formatter does: every flag set, widths and precisions
// around the values' own lengths, and values at the ends of their range.
TEST(Texts, IntegerConversionsPadAsTheCFormatterDoes) {
    const char* flag_sets[] = {"", "-", "#", "0", "-#", "-0", "#0", "-#0"};
    const char* widths[] = {"", "1", "3", "5", "11", "12"};
    const char* precisions[] = {"", ".", ".0", ".1", ".3", ".10", ".12"};
    const int ints[] = {0, 1, -1, 7, -123, 255, 0xABC, INT32_MAX, INT32_MIN};
    const char* texts[] = {"", "K", "KORVA", "12\xB0"};
    int checked = 0;
    for (const char* flags : flag_sets)
        for (const char* width : widths)
            for (const char* precision : precisions)
                for (char type : {'c', 'd', 'i', 'u', 'x', 'X', 's'}) {
                    std::string format = std::string("<%") + flags + width + precision + type + ">";
                    for (std::size_t k = 0; k < (type == 's' ? std::size(texts) : std::size(ints)); ++k) {
                        char mine[64], theirs[64];
                        int n = 0, m = 0;
                        if (type == 's') {
                            n = format_int(mine, sizeof mine, format.c_str(), texts[k]);
                            m = std::snprintf(theirs, sizeof theirs, format.c_str(), texts[k]);
                        } else if (type == 'c') {
                            if (ints[k] == 0)
                                continue;   // a NUL character ends the C string compared here
                            n = format_int(mine, sizeof mine, format.c_str(), ints[k] & 0x7F);
                            m = std::snprintf(theirs, sizeof theirs, format.c_str(), ints[k] & 0x7F);
                        } else {
                            n = format_int(mine, sizeof mine, format.c_str(), ints[k]);
                            m = std::snprintf(theirs, sizeof theirs, format.c_str(), ints[k]);
                        }
                        EXPECT_EQ(n, m) << format << " of case " << k;
                        EXPECT_STREQ(mine, theirs) << format << " of case " << k;
                        ++checked;
                    }
                }
    EXPECT_GT(checked, 0);
}

// The readouts' fixed-point texts ("%.2f" inches and megahertz, "%04f"
// hectopascals) are written without the C formatter, and must read digit for
// digit as it does: ties, signs of zero, the ends of the range, NaN and
// infinity, zero padding. Formats of any other shape still go to it.
TEST(Texts, FixedPointTextsReadAsTheCFormatterDoes) {
    const char* formats[] = {"%.2f", "%04f", "%f", "%.0f", "%.1f", "%8.3f", "%08.3f", "%012.1f", "%.15f", "%5f",
                             "%09.2f", "%3.0f", "%+.2f", "x%.2f", "%.2fx", "%.2e", "%10.2f",
                             // three-digit widths and precisions
                             "%100.2f", "%.100f", "%0120.3f"};
    const double values[] = {29.92,  0.125,   0.375,   1.005,   2.675,    -0.0,   0.0,    -0.004,  1013.25,
                             998.0,  110.95,  0.5,     1.5,     2.5,      -2.5,   9.995,  99.995,  1e15 + 0.5,
                             1e300,  -1e300,  1e-300,  denormal, std::numeric_limits<double>::max(),
                             inf,    -inf,    nan_,    -nan_,   123456789.125, -31.999999};
    for (const char* format : formats)
        for (double v : values) {
            StringFixture f(400);
            format_text_std(&f.s, format, v);
            char theirs[512];
            std::snprintf(theirs, sizeof theirs, format, v);
            EXPECT_EQ(f.text(), std::string(theirs).substr(0, 400)) << format << " of " << v;
            EXPECT_TRUE(f.guard_intact()) << format << " of " << v;
        }
}

// Pieces longer than the formatter's 1024 characters are cut there, and a
// character may be NUL.
TEST(Texts, IntegerTextsStopAt1024Characters) {
    static char out[2048];
    EXPECT_EQ(format_int(out, sizeof out, "%9999d|", 5), 1024);
    EXPECT_EQ(std::string(out, 1024), std::string(1024, ' '));
    EXPECT_EQ(format_int(out, sizeof out, "%-2000d|", -5), 1024);
    EXPECT_EQ(std::string(out, 3), "-5 ");
    EXPECT_EQ(format_int(out, sizeof out, "%10005d", 5), 1000);   // a width reads four digits
    EXPECT_EQ(format_int(out, sizeof out, "a%cb", 0), 3);
    EXPECT_EQ(std::memcmp(out, "a\0b", 4), 0);
}

TEST(Texts, NoBufferMeansNoWrite) {
    StringElement s{};
    s.char_count = 5;
    s.text = nullptr;
    set_text(&s, "ABCDEF");
    format_text(&s, "%d", 7);
    format_text_std(&s, "%.2f", 1.5);
    EXPECT_EQ(s.text, nullptr);
}

TEST(Texts, AFontNameIsCutToTheRecordsFieldAndTerminated) {
    const std::string longest(sizeof(StringElement{}.font) - 1, 'W');
    struct Case {
        std::string font;
        std::string kept;
    } cases[] = {
        {"Courier New", "Courier New"},
        {longest, longest},
        {longest + "X", longest},
        {longest + "XXXXXXXXXXXXXXXX", longest},
    };
    for (const auto& c : cases) {
        StringElement s = text({0, 0}, 40, 10, 4, TextStyle{c.font.c_str(), 700, 0, 0}, 0, nullptr);
        EXPECT_EQ(std::string(s.font, strnlen(s.font, sizeof s.font)), c.kept) << c.font;
        EXPECT_EQ(s.font[sizeof s.font - 1], '\0') << c.font << ": the name runs into the next field";
        EXPECT_EQ(s.font_weight, 700u) << c.font;
    }
}

TEST(LowBits, IntegersRideInTheLowWordOfTheValue) {
    for (u32 bits : {0u, 1u, 0x80u, 0x1234u, 0x80000000u, 0xFFFFFFFFu}) {
        MODULE_VAR v = var(VAR_NAV_FLAGS);
        v.value = bits_value(bits);
        EXPECT_EQ(var_bits(v), bits);
        IconElement icon{};
        icon.header.kind = ELEMENT_ICON;
        icon.source = v;
        EXPECT_EQ(source_bits(&icon.header), bits);
    }
    // A plain number's low word is its mantissa's tail, not its value.
    MODULE_VAR v = var(VAR_ALTITUDE_M);
    v.value = 1.0;   // 0x3FF00000_00000000
    EXPECT_EQ(var_bits(v), 0u);
    v.value = -0.0;
    EXPECT_EQ(var_bits(v), 0u);
}

TEST(LowBits, HostTextsAreReachableThroughTheirHandle) {
    panelhost::Variables vars;
    vars.set_text(0x2f, "IKLO");
    vars.set_text(0x347, std::string(300, 'Q'));
    MODULE_VAR v = var(VAR_NAV_IDENT);
    v.value = vars.value(0x2f);
    EXPECT_STREQ(var_text(v), "IKLO");
    // The handle is all the module keeps: the text sits below 4 GiB.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(var_text(v)), var_bits(v));
    v.value = vars.value(0x347);
    EXPECT_EQ(std::string(var_text(v)), std::string(300, 'Q'));
    // A text that shrinks keeps its place, so a handle the module read stays good.
    u32 before = vars.bits(0x2f);
    vars.set_text(0x2f, "LO");
    EXPECT_EQ(vars.bits(0x2f), before);
    EXPECT_EQ(*vars.text(0x2f), "LO");
    // No text at all: the null handle reads as an empty text.
    v.value = 0.0;
    EXPECT_STREQ(var_text(v), "");
}

// Four elements of different kinds linked the way a gauge file does it.
GaugeHeader chain_gauge{};
StaticElement c_root{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9000, .image_flags = 0x1}};
NeedleElement c_needle{.header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x9010, .image_flags = 0x7}, .source = var(VAR_BANK_SIGNED)};
StringElement c_string{.header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .image_flags = 0x7}, .char_count = 4};
IconElement c_icon{.header = {.kind = ELEMENT_ICON, .bitmap = 0x9020, .image_flags = 0x7}, .frames = 1};
ElementChain<4> chain{&chain_gauge, {&c_root.header, &c_needle.header, &c_string.header, &c_icon.header}};

TEST(ElementChainLinking, LinksTheTableInOrder) {
    EXPECT_EQ(chain.head[0], &c_root.header);
    EXPECT_EQ(chain.head[1], nullptr);
    ElementHeader* order[] = {&c_root.header, &c_needle.header, &c_string.header, &c_icon.header};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(order[i]->gauge, &chain_gauge) << "element " << i;
        if (i < 3) {
            ASSERT_NE(order[i]->child_list, nullptr) << "element " << i;
            EXPECT_EQ(order[i]->child_list[0], order[i + 1]) << "element " << i;
            EXPECT_EQ(order[i]->child_list[1], nullptr) << "element " << i;
        } else {
            EXPECT_EQ(order[i]->child_list, nullptr) << "the last element has no child list";
        }
    }
    // The host walks it the same way, and hide/show reach element n of it.
    chain_gauge.elements = chain.head;
    auto walked = panelhost::Host::chain(&chain_gauge);
    ASSERT_EQ(walked.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(walked[i], order[i]);
    hide(gauge_root(&chain_gauge), 3);
    EXPECT_EQ(c_icon.header.image_flags, 0x40000007u);
    show(gauge_root(&chain_gauge), 3);
    EXPECT_EQ(c_icon.header.image_flags, 0x7u);
    hide(gauge_root(&chain_gauge), 4);   // past the end: nothing changes
    for (ElementHeader* e : order)
        EXPECT_EQ(e->image_flags & IMAGE_HIDDEN, 0u);
    // hide and show reach element n at once: exactly the element the walk
    // through the links reaches, and nothing past the end.
    for (u32 n = 0; n < 7; ++n) {
        ElementHeader* walked_to = set_chain_element_flags(gauge_root(&chain_gauge), n, 0);
        hide(gauge_root(&chain_gauge), n);
        for (ElementHeader* e : order)
            EXPECT_EQ((e->image_flags & IMAGE_HIDDEN) != 0, e == walked_to) << "n=" << n;
        show(gauge_root(&chain_gauge), n);
        for (ElementHeader* e : order)
            EXPECT_EQ(e->image_flags & IMAGE_HIDDEN, 0u) << "n=" << n;
    }
}

// hide(root, n) with element n of the chain the kit linked gauge g with: true
// when exactly that element, and nothing else of `elements`, ends up hidden;
// show(root, n) then clears it again.
bool hides_exactly(GaugeHeader* g, ElementHeader* const* elements, u32 count, u32 n) {
    bool ok = true;
    hide(gauge_root(g), n);
    for (u32 i = 0; i < count; ++i)
        ok = ok && ((elements[i]->image_flags & IMAGE_HIDDEN) != 0) == (i == n);
    show(gauge_root(g), n);
    for (u32 i = 0; i < count; ++i)
        ok = ok && (elements[i]->image_flags & IMAGE_HIDDEN) == 0;
    return ok;
}

// A chain the kit does not keep (linked by hand, as a host may build one, or
// one more than the kit has room for) is still reached through its links:
// hide and show find element n, and past the last element they change nothing.
TEST(ElementChainLinking, ChainsTheKitDoesNotKeepAreWalked) {
    static StaticElement a{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9000}};
    static StaticElement b{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9010}};
    static StaticElement c{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9020}};
    static ElementHeader* a_to_b[2] = {&b.header, nullptr};
    static ElementHeader* b_to_c[2] = {&c.header, nullptr};
    static ElementHeader* head[2] = {&a.header, nullptr};
    a.header.child_list = a_to_b;
    b.header.child_list = b_to_c;
    static GaugeHeader by_hand{};
    by_hand.elements = head;
    ElementHeader* const by_hand_order[] = {&a.header, &b.header, &c.header};
    for (u32 n = 0; n < 5; ++n)
        EXPECT_TRUE(hides_exactly(&by_hand, by_hand_order, 3, n)) << "by hand, n=" << n;

    // More chains than a module has: the first ones are kept, the rest walked,
    // and every one answers alike (a kept chain looked up again, another in between).
    struct TwoElements {
        GaugeHeader gauge{};
        StaticElement first{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9000}};
        StaticElement second{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x9010}};
        ElementChain<2> chain{&gauge, {&first.header, &second.header}};
        TwoElements() { gauge.elements = chain.head; }
    };
    static std::vector<std::unique_ptr<TwoElements>> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(std::make_unique<TwoElements>());
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < many.size(); ++i)
            for (u32 n = 0; n < 3; ++n) {
                ElementHeader* const order[] = {&many[i]->first.header, &many[i]->second.header};
                EXPECT_TRUE(hides_exactly(&many[i]->gauge, order, 2, n)) << "chain " << i << ", n=" << n;
            }
}

TEST(SharedCallbacks, AnswerFromTheElementsSources) {
    IconElement icon{};
    icon.header.kind = ELEMENT_ICON;
    struct Case {
        double source;
        double lamp;   // panel_lights_icon_cb and glideslope_scale_icon_cb
    } cases[] = {{0.0, -1.0}, {-0.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}, {denormal, 1.0}, {1e300, 1.0}, {nan_, 1.0}};
    for (const auto& c : cases) {
        icon.source.value = c.source;
        EXPECT_EQ(panel_lights_icon_cb(&icon.header), c.lamp) << "source " << c.source;
        EXPECT_EQ(glideslope_scale_icon_cb(&icon.header), c.lamp) << "source " << c.source;
        EXPECT_EQ(constant_one_cb(&icon.header), 1.0);
    }

    SliderElement slider{};
    slider.header.kind = ELEMENT_SLIDER;
    slider.source_x.value = 12.5;
    slider.source_y.value = -127.0;
    EXPECT_EQ(pass_value_cb(&slider.header), 12.5);
    EXPECT_EQ(pass_y_value_cb(&slider.header), -127.0);

    NeedleElement needle{};
    needle.header.kind = ELEMENT_NEEDLE;
    needle.source.value = -inf;
    EXPECT_EQ(pass_value_cb(&needle.header), -inf);
    needle.source.value = nan_;
    EXPECT_TRUE(std::isnan(pass_value_cb(&needle.header)));
}

// Each kind of element keeps its sources at its own place in its record: the
// shared callbacks and source_value() must read the x (or only) source and
// the y source of the element's own kind, never a neighbouring field. Every
// field but the two sources holds a decoy, so a read from the wrong place
// shows. A kind with no source (the static background) answers 0 for both.
TEST(SharedCallbacks, EachElementKindAnswersFromItsOwnSources) {
    constexpr double decoy = -999.0;
    NeedleElement needle{};
    needle.source.value = 11.0;
    StringElement text{};
    text.source[0].value = 22.0;
    text.source[1].value = decoy;
    text.source[2].value = decoy;
    SliderElement slider{};
    slider.source_x.value = 33.0;
    slider.scale_x = decoy;
    slider.source_y.value = -33.0;
    slider.scale_y = decoy;
    IconElement icon{};
    icon.source.value = 44.0;
    MovingElement moving{};
    moving.source_x.value = 55.0;
    moving.min_x = moving.max_x = moving.min_y = moving.max_y = decoy;
    moving.source_y.value = -55.0;
    SpriteElement sprite{};
    sprite.source_x.value = 66.0;
    sprite.scale_x = sprite.scale_y = sprite.scale_rotation = decoy;
    sprite.source_y.value = -66.0;
    sprite.source_rotation.value = decoy;
    StaticElement background{};
    struct Case {
        const char* kind;
        ElementHeader* element;
        u32 kind_id;
        double x;   // source_value, pass_value_cb
        double y;   // pass_y_value_cb: the y source, or the only one
    } cases[] = {
        {"needle", &needle.header, ELEMENT_NEEDLE, 11.0, 11.0},
        {"string", &text.header, ELEMENT_STRING, 22.0, 22.0},
        {"slider", &slider.header, ELEMENT_SLIDER, 33.0, -33.0},
        {"icon", &icon.header, ELEMENT_ICON, 44.0, 44.0},
        {"moving", &moving.header, ELEMENT_MOVING, 55.0, -55.0},
        {"sprite", &sprite.header, ELEMENT_SPRITE, 66.0, -66.0},
        {"static", &background.header, ELEMENT_STATIC, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        c.element->kind = c.kind_id;
        EXPECT_EQ(source_value(c.element), c.x) << c.kind;
        EXPECT_EQ(pass_value_cb(c.element), c.x) << c.kind;
        EXPECT_EQ(pass_y_value_cb(c.element), c.y) << c.kind;
    }
}

// What a gauge callback's opening asks of the host, service by service: the
// records bound at install, read afresh before each update and left alone
// otherwise, the gauge's own work running only before an update.
std::vector<std::string> host_calls;

void HOSTCALL note_initialize(MODULE_VAR* v) { host_calls.push_back("bind " + std::to_string(v->id)); }
void HOSTCALL note_lookup(MODULE_VAR* v) { host_calls.push_back("read " + std::to_string(v->id)); }

TEST(GaugeCallbackOpening, BindsAtInstallAndReadsBeforeEachUpdate) {
    PANELS recording{};
    recording.initialize_var = note_initialize;
    recording.lookup_var = note_lookup;
    PANELS* const before = ImportTable.panels.table;
    ImportTable.panels.table = &recording;

    MODULE_VAR airspeed = var(VAR_AIRSPEED), heading = var(VAR_HEADING);
    MODULE_VAR* const records[] = {&airspeed, &heading};
    const std::string bind = "bind " + std::to_string(VAR_AIRSPEED) + ", bind " + std::to_string(VAR_HEADING);
    const std::string read = "read " + std::to_string(VAR_AIRSPEED) + ", read " + std::to_string(VAR_HEADING);
    for (s32 service = SERVICE_PRE_QUERY; service <= SERVICE_POST_KILL; ++service) {
        host_calls.clear();
        const bool update = bind_and_refresh(service, records);
        std::string calls;
        for (const std::string& c : host_calls)
            calls += (calls.empty() ? "" : ", ") + c;
        const std::string expected = service == SERVICE_INSTALL ? bind : service == SERVICE_PRE_UPDATE ? read : "";
        EXPECT_EQ(calls, expected) << "service " << service;
        EXPECT_EQ(update, service == SERVICE_PRE_UPDATE) << "service " << service;
    }
    ImportTable.panels.table = before;
}

}  // namespace
