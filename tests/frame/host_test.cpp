// The host core against a small module of its own: what the host calls, in
// which order, with which variables, and what it records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "module/gauge_kit.h"
#include "panelhost/core/host.h"

namespace {

std::vector<std::string> calls;   // what the module saw, in order
std::vector<MousePoint> points;
std::vector<u32> mouse_flags;

MODULE_VAR alpha_vs = var(VAR_VERTICAL_SPEED);
MODULE_VAR alpha_id = var(VAR_NAV_IDENT);
u32 alpha_sends = 0;   // key event the gauge callback sends each frame (0: none)

GaugeHeader alpha_gauge{};
GaugeHeader beta_gauge{};

void HOSTCALL alpha_cb(GaugeHeader* g, s32 service, u32) {
    calls.push_back("ALPHA:" + std::to_string(service));
    if (service == SERVICE_INSTALL) {
        panels()->initialize_var(&alpha_vs);
        panels()->initialize_var(&alpha_id);
    } else if (service == SERVICE_PRE_UPDATE) {
        panels()->lookup_var(&alpha_vs);
        panels()->lookup_var(&alpha_id);
        hide(gauge_root(g), 3);   // the icon stays hidden, and is still updated
        if (alpha_sends != 0)
            panels()->trigger_key_event(alpha_sends, key_value(alpha_vs.value));
    }
}

void HOSTCALL beta_cb(GaugeHeader*, s32 service, u32) { calls.push_back("BETA:" + std::to_string(service)); }

f64 HOSTCALL needle_cb(ElementHeader* e) {
    calls.push_back("needle");
    return source_value(e) * 2;
}

u32 string_overrun = 0;   // extra characters the string callback writes past its count
f64 HOSTCALL string_cb(ElementHeader* e) {
    calls.push_back("string");
    auto* s = as_string(e);
    if (string_overrun == 0) {
        set_text(s, var_text(alpha_id));
    } else {
        // A faulty callback: writes past its character count (into the host's guard bytes).
        std::memset(s->text, 'X', s->char_count + string_overrun);
        s->text[s->char_count + string_overrun] = '\0';
    }
    s->text_color = 0x0000FA;
    return 7.0;
}

f64 HOSTCALL icon_cb(ElementHeader*) {
    calls.push_back("icon");
    return 0.0;
}

f64 HOSTCALL beta_needle_cb(ElementHeader*) {
    calls.push_back("beta needle");
    return 1.0;
}

int HOSTCALL area_cb(MousePoint* p, u32 flags) {
    calls.push_back("mouse");
    points.push_back(*p);
    mouse_flags.push_back(flags);
    return 1;
}

StaticElement a_root{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x100}};
NeedleElement a_needle{.header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x110}, .source = var(VAR_BANK_SIGNED), .callback = needle_cb};
StringElement a_string{.header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP},
                       .source = {var(VAR_NAV_IDENT), var(VAR_NONE), var(VAR_NONE)},
                       .char_count = 4,
                       .callback = string_cb};
IconElement a_icon{.header = {.kind = ELEMENT_ICON, .bitmap = 0x120, .image_flags = 0x7}, .frames = 1, .callback = icon_cb};
// No callbacks: the host reports the source values.
SliderElement a_slider{.header = {.kind = ELEMENT_SLIDER, .bitmap = 0x130}, .source_x = var(VAR_COURSE_DEVIATION), .source_y = var(VAR_GS_DEVIATION)};
ElementChain<5> a_chain{&alpha_gauge, {&a_root.header, &a_needle.header, &a_string.header, &a_icon.header,
                                       &a_slider.header}};
MOUSERECT a_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 10, 10, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10110),
    mouse_cb(10, 0, 10, 10, CURSOR_HAND, MOUSE_LEFTSINGLE, area_cb),
    mouse_cb(20, 0, 10, 10, CURSOR_UPARROW, MOUSE_LEFTREPEAT, area_cb),
    mouse_key(30, 0, 10, 10, CURSOR_DOWNARROW, MOUSE_LEFTREPEAT, 0x101fa),
    mouse_parent_end(),
    mouse_end(),
};

StaticElement b_root{.header = {.kind = ELEMENT_STATIC, .bitmap = 0x200}};
NeedleElement b_needle{.header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x210}, .callback = beta_needle_cb};
ElementChain<2> b_chain{&beta_gauge, {&b_root.header, &b_needle.header}};

// The seven routines of a header, each saying when the host called it.
void HOSTCALL query_routine() { calls.push_back("query"); }
void HOSTCALL install_routine(void*) { calls.push_back("install"); }
void HOSTCALL initialize_routine() { calls.push_back("initialize"); }
void HOSTCALL update_routine() { calls.push_back("update"); }
void HOSTCALL generate_routine(u32 phase) { calls.push_back("generate " + std::to_string(phase)); }
void HOSTCALL draw_routine() { calls.push_back("draw"); }
void HOSTCALL kill_routine() { calls.push_back("kill"); }

GaugeHeader header(const char* name, ElementHeader** elements, MOUSERECT* mouse, GaugeCallback cb) {
    GaugeHeader h{};
    h.version = GAUGE_HEADER_VERSION;
    h.name = name;
    h.elements = elements;
    h.size = 100;
    h.mouse = mouse;
    h.callback = cb;
    return h;
}

ModuleLinkage<2> fake_linkage{};
IMPORT_TABLE fake_imports{{IMPORT_PANELS, nullptr}, {0, nullptr}};

// panels() reads the real module's ImportTable: point it at the fake one's table.
struct FakeModule {
    std::unique_ptr<panelhost::Host> host;
    FakeModule() {
        alpha_gauge = header("ALPHA", a_chain.head, a_mouse, alpha_cb);
        beta_gauge = header("BETA", b_chain.head, nullptr, beta_cb);
        fake_linkage = ModuleLinkage<2>{MODULE_ID, nullptr, nullptr, 0, 0, MODULE_VERSION, {&alpha_gauge, &beta_gauge}};
        calls.clear();
        points.clear();
        mouse_flags.clear();
        alpha_sends = 0;
        string_overrun = 0;
        host = std::make_unique<panelhost::Host>(panelhost::linked_module(&fake_linkage, &fake_imports));
        host->start();
        ImportTable.panels.table = fake_imports.panels.table;
    }
    ~FakeModule() { ImportTable.panels.table = nullptr; }
};

TEST(HostFrame, InstallThenEachFrameCallsTheGaugeThenItsElementsInChainOrder) {
    FakeModule m;
    m.host->install("ALPHA");
    m.host->install("BETA");
    EXPECT_EQ(calls, (std::vector<std::string>{"ALPHA:0", "ALPHA:1", "ALPHA:2", "ALPHA:3", "ALPHA:4", "ALPHA:5",
                                               "ALPHA:8", "ALPHA:9", "BETA:0", "BETA:1", "BETA:2", "BETA:3", "BETA:4",
                                               "BETA:5", "BETA:8", "BETA:9"}));
    for (int frame = 0; frame < 2; ++frame) {
        calls.clear();
        m.host->frame();
        // Code 2 came once, at install; the hidden icon is updated all the same.
        EXPECT_EQ(calls, (std::vector<std::string>{"ALPHA:6", "needle", "string", "icon", "ALPHA:7", "ALPHA:10",
                                                   "ALPHA:11", "BETA:6", "beta needle", "BETA:7", "BETA:10",
                                                   "BETA:11"}))
            << "frame " << frame;
    }
}

// Each routine of a gauge's header comes between the callback's codes before
// and after it, from the install to the end of the run; a gauge without a
// callback still has its routines called.
TEST(HostFrame, EveryRoutineComesBetweenItsServiceCodes) {
    FakeModule m;
    alpha_gauge.query = query_routine;
    alpha_gauge.install = install_routine;
    alpha_gauge.initialize = initialize_routine;
    alpha_gauge.update = update_routine;
    alpha_gauge.generate = generate_routine;
    alpha_gauge.draw = draw_routine;
    alpha_gauge.kill = kill_routine;
    beta_gauge.query = query_routine;
    beta_gauge.kill = kill_routine;
    beta_gauge.callback = nullptr;
    m.host->install("ALPHA");
    EXPECT_EQ(calls, (std::vector<std::string>{"ALPHA:0", "query", "ALPHA:1", "ALPHA:2", "install", "ALPHA:3",
                                               "ALPHA:4", "initialize", "ALPHA:5", "ALPHA:8", "generate 0",
                                               "ALPHA:9"}));
    m.host->install("BETA");
    calls.clear();
    m.host->frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"ALPHA:6", "update", "needle", "string", "icon", "ALPHA:7", "ALPHA:10",
                                               "draw", "ALPHA:11", "beta needle"}));
    calls.clear();
    m.host->stop();
    m.host->stop();   // once only
    EXPECT_EQ(calls, (std::vector<std::string>{"ALPHA:12", "kill", "ALPHA:13", "kill"}));
    // Only the install code binds the gauge's variables.
    EXPECT_EQ(m.host->bound_ids("ALPHA"), (std::vector<u32>{0x41, 0x2f}));
}

TEST(HostFrame, GaugesUpdateInTheOrderInstalled) {
    FakeModule m;
    m.host->install("BETA");
    m.host->install("ALPHA");
    calls.clear();
    auto f = m.host->frame();
    ASSERT_EQ(f.gauges.size(), 2u);
    EXPECT_EQ(f.gauges[0].gauge, "BETA");
    EXPECT_EQ(f.gauges[1].gauge, "ALPHA");
    EXPECT_EQ(calls.front(), "BETA:6");
    EXPECT_THROW(m.host->install("GAMMA"), panelhost::HostError);
}

TEST(HostFrame, RecordsWhatEachElementAnswered) {
    FakeModule m;
    m.host->install("ALPHA");
    m.host->vars().set_number(0x50, 10.5);
    m.host->vars().set_number(0x28, -127);
    m.host->vars().set_number(0x29, 64);
    m.host->vars().set_text(0x2f, "IKLOXYZ");
    m.host->set_clock(4242);
    auto f = m.host->frame();
    EXPECT_EQ(f.clock_ms, 4242u);
    EXPECT_EQ(f.frame, 1u);
    const auto& e = f.gauges.at(0).elements;
    ASSERT_EQ(e.size(), 5u);
    for (u32 n = 0; n < 5; ++n)
        EXPECT_EQ(e[n].n, n);
    EXPECT_EQ(e[0].kind, ELEMENT_STATIC);
    EXPECT_EQ(e[1].value, 21.0);
    EXPECT_EQ(e[2].text, "IKLO");   // cut at its 4 characters
    EXPECT_EQ(e[2].color, 0x0000FAu);
    EXPECT_EQ(e[2].value, 7.0);
    EXPECT_FALSE(e[3].shown);   // hidden by the gauge callback in this frame
    EXPECT_TRUE(e[1].shown);
    EXPECT_EQ(e[4].x, -127.0);   // no callbacks: the source values
    EXPECT_EQ(e[4].y, 64.0);
}

TEST(HostVariables, LookupsDeliverTheCurrentValueAndUnknownIdsReadZero) {
    FakeModule m;
    m.host->install("ALPHA");
    m.host->frame();
    EXPECT_EQ(alpha_vs.value, 0.0);   // never set
    m.host->vars().set_number(0x41, -1300.0);
    m.host->frame();
    EXPECT_EQ(alpha_vs.value, -1300.0);
    m.host->vars().set_bits(0x41, 0x80000000u);
    m.host->frame();
    EXPECT_EQ(var_bits(alpha_vs), 0x80000000u);
    EXPECT_EQ(m.host->vars().carry(0x41), panelhost::Carry::Bits);
    EXPECT_EQ(m.host->vars().value(0x12345), 0.0);
    EXPECT_EQ(m.host->vars().carry(0x12345), panelhost::Carry::Number);
    EXPECT_EQ(m.host->bound_ids(), (std::vector<u32>{0x41, 0x2f}));
    EXPECT_EQ(m.host->bound_ids("ALPHA"), (std::vector<u32>{0x41, 0x2f}));
    EXPECT_TRUE(m.host->bound_ids("BETA").empty());
}

TEST(HostVariables, KeyEventsFromTheModuleAreRecordedAsUnsigned) {
    FakeModule m;
    m.host->install("ALPHA");
    alpha_sends = 0x101f4;
    m.host->vars().set_number(0x41, -900.0);
    auto f = m.host->frame();
    ASSERT_EQ(f.key_events.size(), 1u);
    EXPECT_EQ(f.key_events[0].id, 0x101f4u);
    EXPECT_EQ(f.key_events[0].value, static_cast<u32>(-900));
    alpha_sends = 0;
    EXPECT_TRUE(m.host->frame().key_events.empty());   // each frame reports its own events
}

TEST(HostMouse, ClicksSendKeyEventsOrCallTheAreaCallback) {
    FakeModule m;
    m.host->install("ALPHA");
    struct Case {
        std::size_t area;
        unsigned repeats;       // 0: a click
        std::size_t key_events; // events recorded
        std::size_t callbacks;  // mouse callback calls
    } cases[] = {
        {0, 0, 1, 0},   // key event area
        {1, 0, 0, 1},   // callback area
        {1, 5, 0, 1},   // held, no repeat flag: one click
        {2, 5, 0, 5},   // held, repeat flag: five
        {3, 4, 4, 0},   // key event area with repeat
        {3, 0, 1, 0},
    };
    for (const auto& c : cases) {
        calls.clear();
        points.clear();
        mouse_flags.clear();
        auto r = c.repeats == 0 ? m.host->click("ALPHA", c.area, 3, 4) : m.host->hold("ALPHA", c.area, c.repeats, 3, 4);
        EXPECT_EQ(r.key_events.size(), c.key_events) << "area " << c.area << " repeats " << c.repeats;
        EXPECT_EQ(points.size(), c.callbacks) << "area " << c.area << " repeats " << c.repeats;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, 3);   // relative to the area, as given
            EXPECT_EQ(points[i].y, 4);
            EXPECT_EQ(mouse_flags[i], a_mouse[1 + c.area].flags);
        }
        for (const auto& k : r.key_events) {
            EXPECT_EQ(k.id, a_mouse[1 + c.area].key_event);
            EXPECT_EQ(k.value, 0u);
        }
    }
}

TEST(HostMouse, MissingAreasAndGaugesAreRefused) {
    FakeModule m;
    m.host->install("ALPHA");
    m.host->install("BETA");
    EXPECT_THROW(m.host->click("ALPHA", 4), panelhost::HostError);
    EXPECT_THROW(m.host->click("BETA", 0), panelhost::HostError);   // no mouse table
    EXPECT_THROW(m.host->click("GAMMA", 0), panelhost::HostError);
    EXPECT_EQ(panelhost::Host::mouse_areas(&alpha_gauge).size(), 4u);
}

TEST(HostTexts, AStringWrittenPastItsCountIsCaught) {
    FakeModule m;
    m.host->install("ALPHA");
    m.host->vars().set_text(0x2f, "ABCDEFGH");
    m.host->frame();
    EXPECT_TRUE(m.host->text_intact(&a_string.header));
    EXPECT_TRUE(m.host->text_intact(&a_needle.header));   // not a string
    string_overrun = 1;   // writes 5 characters into a 4-character element
    m.host->frame();
    EXPECT_FALSE(m.host->text_intact(&a_string.header));
}

}  // namespace
