// Hostile values, for every gauge: whatever the simulator hands over (NaN,
// infinities, huge and tiny numbers, every bit set, empty and over-long
// texts), no gauge may write a text past its element or do anything
// undefined (the sanitizer build turns that into a failure). The variables
// are found from the gauges themselves (the element sources and the records
// the gauge callback binds), so gauges pick up the sweep as they grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/linkage.h"
#include "panelhost/core/catalogue.h"
#include "tests/testbed/testbed.h"

namespace {

using panelhost::Carry;
using panelhost::Host;
using testbed::TestBed;

struct Hostile {
    std::string label;
    f64 number = 0;
    u32 bits = 0;
    std::string text;
};

std::vector<Hostile> hostile_numbers() {
    const f64 inf = std::numeric_limits<f64>::infinity();
    return {
        {"NaN", std::numeric_limits<f64>::quiet_NaN()},
        {"+Inf", inf},
        {"-Inf", -inf},
        {"+1e300", 1e300},
        {"-1e300", -1e300},
        {"smallest denormal", std::numeric_limits<f64>::denorm_min()},
        {"-0", -0.0},
        {"2^32", 4294967296.0},
        {"-2^31-1", -2147483649.0},
    };
}

std::vector<Hostile> hostile_bits() {
    return {{"bits 0", 0, 0u}, {"bits 0xFFFFFFFF", 0, 0xFFFFFFFFu}, {"bits 0x80000000", 0, 0x80000000u}};
}

// "" and texts longer than any string element, one of them full of format
// directives in case a text ever reaches a formatter as its format.
std::vector<Hostile> hostile_texts(std::size_t longest) {
    std::string percent;
    while (percent.size() < longest + 40)
        percent += "%s%n%x%99999d";
    return {{"empty text", 0, 0, ""},
            {"long text", 0, 0, std::string(longest + 40, 'W')},
            {"long text of % directives", 0, 0, percent}};
}

std::vector<u32> element_sources(ElementHeader* e) {
    std::vector<u32> ids;
    auto add = [&](const MODULE_VAR& v) {
        if (v.id != 0)
            ids.push_back(v.id);
    };
    switch (e->kind) {
    case ELEMENT_NEEDLE: add(as<NeedleElement>(e)->source); break;
    case ELEMENT_STRING:
        for (const auto& v : as<StringElement>(e)->source)
            add(v);
        break;
    case ELEMENT_SLIDER:
        add(as<SliderElement>(e)->source_x);
        add(as<SliderElement>(e)->source_y);
        break;
    case ELEMENT_ICON: add(as<IconElement>(e)->source); break;
    case ELEMENT_MOVING:
        add(as<MovingElement>(e)->source_x);
        add(as<MovingElement>(e)->source_y);
        break;
    case ELEMENT_SPRITE:
        add(as<SpriteElement>(e)->source_x);
        add(as<SpriteElement>(e)->source_y);
        add(as<SpriteElement>(e)->source_rotation);
        break;
    default: break;
    }
    return ids;
}

class Sweep : public ::testing::TestWithParam<std::string> {
protected:
    TestBed bed;   // every gauge installed: gauges share state
    GaugeHeader* gauge = nullptr;
    std::vector<u32> ids;   // what this gauge reads
    std::size_t longest_text = 0;
    u32 clock = 1000;

    void SetUp() override {
        gauge = bed.host().gauge(GetParam());
        ASSERT_NE(gauge, nullptr);
        std::set<u32> seen;
        for (ElementHeader* e : Host::chain(gauge))
            for (u32 id : element_sources(e))
                if (seen.insert(id).second)
                    ids.push_back(id);
        for (u32 id : bed.host().bound_ids(GetParam()))
            if (seen.insert(id).second)
                ids.push_back(id);
        RecordProperty("variables", static_cast<int>(ids.size()));
        for (GaugeHeader* g : bed.host().installed())
            for (ElementHeader* e : Host::chain(g))
                if (e->kind == ELEMENT_STRING)
                    longest_text = std::max<std::size_t>(longest_text, as<StringElement>(e)->char_count);
    }

    void frame(const std::string& context) {
        clock += 55;
        bed.frame(clock);
        check_texts(context);
    }

    // Every string of every gauge ends inside its element.
    void check_texts(const std::string& context) {
        for (const auto& gf : bed.last().gauges) {
            GaugeHeader* g = bed.host().gauge(gf.gauge);
            auto chain = Host::chain(g);
            for (const auto& r : gf.elements) {
                if (r.kind != ELEMENT_STRING)
                    continue;
                auto* s = as<StringElement>(chain[r.n]);
                EXPECT_TRUE(bed.host().text_intact(chain[r.n]))
                    << gf.gauge << " element " << r.n << " wrote past its " << s->char_count
                    << " characters with " << context;
                EXPECT_LE(r.text.size(), s->char_count) << gf.gauge << " element " << r.n << " with " << context;
            }
        }
    }

    // Every mouse area of the gauge, at both corners, and held.
    void click_everything(const std::string& context) {
        for (const auto& a : Host::mouse_areas(gauge)) {
            SCOPED_TRACE(context + ", area " + std::to_string(a.index));
            bed.click(GetParam(), a.index, 0, 0);
            bed.click(GetParam(), a.index, std::max(0, a.rect->w - 1), std::max(0, a.rect->h - 1));
            bed.hold(GetParam(), a.index, 3, a.rect->w / 2, a.rect->h / 2);
        }
    }

    void set(u32 id, Carry carry, const Hostile& h) {
        switch (carry) {
        case Carry::Number: bed.set(id, h.number); break;
        case Carry::Bits: bed.set_bits(id, h.bits); break;
        case Carry::Text: bed.set_text(id, h.text); break;
        }
    }

    std::vector<Hostile> values_for(Carry carry) const {
        switch (carry) {
        case Carry::Bits: return hostile_bits();
        case Carry::Text: return hostile_texts(longest_text);
        default: return hostile_numbers();
        }
    }

    static std::string name(u32 id) { return panelhost::var_id_string(id); }
};

TEST_P(Sweep, EachVariableInTurn) {
    frame("every variable 0");
    for (u32 id : ids) {
        Carry carry = panelhost::carry_of(id);
        for (const auto& h : values_for(carry)) {
            std::string context = name(id) + " = " + h.label;
            set(id, carry, h);
            frame(context);
            click_everything(context);
            frame(context + ", after the clicks");
        }
        set(id, carry, Hostile{"0"});
        frame(name(id) + " back to 0");
    }
}

TEST_P(Sweep, AllVariablesTogether) {
    auto numbers = hostile_numbers();
    auto bits = hostile_bits();
    auto texts = hostile_texts(longest_text);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        std::string context = "all numbers " + numbers[k].label + ", " + bits[k % bits.size()].label + ", " +
                              texts[k % texts.size()].label;
        for (u32 id : ids) {
            Carry carry = panelhost::carry_of(id);
            set(id, carry,
                carry == Carry::Number ? numbers[k] : carry == Carry::Bits ? bits[k % bits.size()] : texts[k % texts.size()]);
        }
        frame(context);
        click_everything(context);
        frame(context + ", after the clicks");
    }
}

// The clock running across its 32-bit wrap with hostile values in place.
TEST_P(Sweep, AcrossTheClockWrap) {
    auto numbers = hostile_numbers();
    for (u32 id : ids)
        if (panelhost::carry_of(id) == Carry::Number)
            bed.set(id, numbers[id % numbers.size()].number);
    clock = 0xFFFFFFFFu - 300;
    for (int i = 0; i < 12; ++i) {
        frame("the clock at " + std::to_string(clock + 55));
        if (i == 3)
            click_everything("just before the wrap");
    }
}

// Every gauge the module registers (module/gauge_list.h), by the name the
// panel system knows it by, read from Linkage: a gauge added to the module is
// swept without a line here.
std::vector<std::string> registry_names() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < COCKPIT_GAUGE_COUNT && Linkage.gauges[i] != nullptr; ++i)
        names.emplace_back(Linkage.gauges[i]->name);
    return names;
}

const std::vector<std::string> gauge_names = registry_names();

TEST(SweepCoverage, EveryGaugeOfTheModuleIsSwept) {
    std::vector<std::string> module_names;
    for (std::size_t i = 0; i < COCKPIT_GAUGE_COUNT && Linkage.gauges[i] != nullptr; ++i)
        module_names.emplace_back(Linkage.gauges[i]->name);
    EXPECT_EQ(module_names, gauge_names);
    EXPECT_EQ(gauge_names.size(), COCKPIT_GAUGE_COUNT) << "Linkage ends before the gauge list of module/gauge_list.h";
}

INSTANTIATE_TEST_SUITE_P(EveryGauge, Sweep, ::testing::ValuesIn(gauge_names),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
