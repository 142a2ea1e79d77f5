// The module's answers on the wire (protocol 2): a viewer that draws the
// cockpit itself is told the whole of it once, then each frame's changes,
// and putting the messages together gives it exactly the answers the module
// gave; a message cut short or naming what is not there is refused whole;
// the socket's protocol is chosen when it opens, and a version the server
// does not speak is refused naming both.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "panelhost/serve/wire.h"
#include "tests/serve/site_bed.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;
using json = nlohmann::json;

namespace {

bool same_answers(const std::vector<GaugeFrame>& got, const std::vector<GaugeFrame>& wanted, std::string& why) {
    for (const GaugeFrame& want : wanted) {
        const GaugeFrame* g = nullptr;
        for (const auto& x : got)
            if (x.gauge == want.gauge)
                g = &x;
        if (g == nullptr || g->elements.size() != want.elements.size())
            return why = want.gauge + ": missing or of another length", false;
        for (std::size_t e = 0; e < want.elements.size(); ++e) {
            const ElementResult &a = g->elements[e], &b = want.elements[e];
            if (a.shown != b.shown || std::memcmp(&a.value, &b.value, 8) || std::memcmp(&a.x, &b.x, 8) ||
                std::memcmp(&a.y, &b.y, 8) || std::memcmp(&a.rotation, &b.rotation, 8) || a.text != b.text ||
                a.color != b.color)
                return why = want.gauge + " element " + std::to_string(e) + " differs", false;
        }
    }
    return true;
}

bool same_answers(const std::vector<GaugeFrame>& got, const FrameResult& f, std::string& why) {
    return same_answers(got, f.gauges, why);
}

struct AnswersViewer {
    testbed::TestBed bed{{"GPWS", "EADI"}};
    std::vector<std::string> sent;
    Pictures pictures{bed.host(), [this](std::vector<Delivery> batch) {
                            for (const auto& d : batch)
                                sent.push_back(*d.data);
                        }};
    std::vector<GaugeFrame> seen;   // what the viewer put together
    u32 clock = 1000;
    AnswersViewer() {
        for (const auto& name : wire::cockpit_gauges(bed.host()))
            seen.push_back(GaugeFrame{name, {}});
        pictures.join(1, [](bool) {}, wire::ANSWERS);
    }
    const FrameResult& frame() {
        const FrameResult& f = bed.frame(clock);
        pictures.frame(f, "");
        clock += 55;
        return f;
    }
};

}  // namespace

TEST(LiveAnswers, EveryFrameSaysWhatChangedAndTheViewerHasTheModulesAnswers) {
    AnswersViewer v;
    // The pilot's story: a descent towards the ground, the radio altitude and
    // the sink rate changing every frame, the attitude banking.
    struct Moment {
        double radio_ft, vs_fpm, bank_rad;
    };
    const Moment flight[] = {{2500, -800, 0}, {2400, -1200, 0.1}, {2400, -1200, 0.1}, {900, -3000, -0.2}, {300, -3000, 0}};
    std::size_t before = 0;
    for (const Moment& m : flight) {
        v.bed.set(VAR_ALTITUDE, m.radio_ft).set(VAR_VERTICAL_SPEED, m.vs_fpm).set(VAR_AIRSPEED, m.bank_rad * 100 + 180);
        const FrameResult& f = v.frame();
        ASSERT_EQ(v.sent.size(), before + 1) << "one message a frame, without waiting for the viewer";
        wire::AnswersHeader h = wire::apply_answers(v.sent.back(), v.seen);
        EXPECT_EQ(h.frame, f.frame);
        EXPECT_EQ(h.full, before == 0) << "the whole cockpit first, then changes";
        std::string why;
        EXPECT_TRUE(same_answers(v.seen, f, why)) << "frame " << f.frame << ": " << why;
        before = v.sent.size();
    }
    // The frame that changed nothing says little: the header and its gauges' count.
    EXPECT_LT(v.sent[2].size(), v.sent[1].size());
    EXPECT_LT(v.sent[1].size(), v.sent[0].size() / 2);
    EXPECT_EQ(v.pictures.stats().picture_bytes, 0u) << "nobody wants pictures: none sent";
}

TEST(LiveAnswers, AViewerThatFellBehindIsSentTheWholeAgain) {
    AnswersViewer v;
    v.frame();
    v.frame();
    v.pictures.join(1, [](bool) {}, wire::ANSWERS);   // its messages were dropped
    v.frame();
    std::vector<GaugeFrame> fresh;
    for (const auto& name : wire::cockpit_gauges(v.bed.host()))
        fresh.push_back(GaugeFrame{name, {}});
    EXPECT_TRUE(wire::apply_answers(v.sent.back(), fresh).full);
    EXPECT_FALSE(json::parse(wire::apply_answers(v.sent.back(), fresh).json)["vars"].empty())
        << "every variable's value with the whole";
}

// A room of viewers: each frame is handed to the server's thread once, the
// viewers that have the frame before sharing one message (the same bytes,
// not a copy each), a latecomer sent the whole, a viewer of pictures its own.
TEST(LiveAnswers, AFrameGoesToEveryViewerInOneHandOverSharingOneMessage) {
    testbed::TestBed bed{{"GPWS", "EADI"}};
    std::vector<std::vector<Delivery>> batches;
    Pictures pictures{bed.host(), [&](std::vector<Delivery> b) { batches.push_back(std::move(b)); }};
    for (ViewerId v = 1; v <= 20; ++v)
        pictures.join(v, [](bool) {}, wire::ANSWERS);
    u32 clock = 1000;
    auto frame = [&] {
        batches.clear();
        pictures.frame(bed.frame(clock), "");
        clock += 55;
    };
    frame();   // the first: every viewer the whole cockpit
    bed.set(VAR_ALTITUDE, 900);
    pictures.join(21, [](bool) {}, wire::ANSWERS);   // comes between two frames
    pictures.join(30, [](bool) {}, wire::PICTURES);
    frame();
    ASSERT_EQ(batches.size(), 1u) << "one hand-over a frame, whoever watches";
    const auto& batch = batches[0];
    ASSERT_EQ(batch.size(), 22u);
    std::set<const std::string*> changes, wholes, pictures_sent;
    for (const Delivery& d : batch) {
        EXPECT_TRUE(d.picture) << "a frame's message may be dropped for a viewer behind";
        (d.viewer == 30 ? pictures_sent : d.viewer == 21 ? wholes : changes).insert(d.data.get());
    }
    EXPECT_EQ(changes.size(), 1u) << "the 20 that have the frame before share one message";
    EXPECT_EQ(wholes.size(), 1u);
    EXPECT_EQ(pictures_sent.size(), 1u);
    EXPECT_NE(*changes.begin(), *wholes.begin());
    std::vector<GaugeFrame> fresh;
    for (const auto& name : wire::cockpit_gauges(bed.host()))
        fresh.push_back(GaugeFrame{name, {}});
    for (const Delivery& d : batch) {
        if (d.viewer == 21) {
            EXPECT_TRUE(wire::apply_answers(*d.data, fresh).full) << "the latecomer has nothing to change";
        }
    }
}

namespace {

// One element's answer, field by field.
ElementResult answer(bool shown, f64 value, f64 x, f64 y, f64 rotation, std::string text, u32 colour) {
    ElementResult r;
    r.shown = shown;
    r.value = value;
    r.x = x;
    r.y = y;
    r.rotation = rotation;
    r.text = std::move(text);
    r.color = colour;
    return r;
}

const f64 NOT_A_NUMBER = std::numeric_limits<f64>::quiet_NaN();

// A cockpit in flight, every field away from the blank answer somewhere:
// a hidden flag, a needle at -0 and one not a number (as a module with no
// data gives them), a sliding tape, a turned sprite, a coloured readout.
std::vector<GaugeFrame> in_flight() {
    return {
        GaugeFrame{"EADI", {
            answer(true, 0, 0, 0, 0, "", 0),                 // at rest: nothing to send
            answer(false, 0, 0, 0, 0, "", 0),                // a flag hidden
            answer(true, -0.0, 0, 0, 0, "", 0),
            answer(true, NOT_A_NUMBER, 0, 0, 0, "", 0),
            answer(true, 0, 12.5, -40.25, 0, "", 0),         // the pitch tape slid
            answer(true, 0, 0, 0, -0.35, "", 0),             // the horizon banked
            answer(true, 2500, 0, 0, 0, "2500", 0x00FF00),   // the radio altitude
            answer(false, 3, 1, 2, 0.5, "GS", 0xFF0000),
        }},
        GaugeFrame{"GPWS", {}},                              // a gauge of no elements
        GaugeFrame{"HSI", {
            answer(true, 0, 0, 0, 0, "", 0),
            answer(true, 0, 0, 0, 0, "", 0xFFFFFF),
        }},
    };
}

// The cockpit's gauges as a viewer holds them before its first message.
std::vector<GaugeFrame> nothing_yet(const std::vector<GaugeFrame>& like) {
    std::vector<GaugeFrame> out;
    for (const GaugeFrame& g : like)
        out.push_back(GaugeFrame{g.gauge, {}});
    return out;
}

wire::AnswersHeader full_header() {
    wire::AnswersHeader h;
    h.full = true;
    return h;
}

}  // namespace

// The whole cockpit sends only what differs from a blank answer, and the
// viewer, starting each element from that blank, has every field again.
TEST(LiveAnswers, TheWholeCockpitReadsBackEqualFieldByField) {
    const auto flight = in_flight();
    const std::string whole = wire::encode_answers(full_header(), {}, flight);
    struct Viewer {
        const char* who;
        std::vector<GaugeFrame> holds;
    };
    std::vector<GaugeFrame> other_flight = in_flight();
    for (auto& g : other_flight)
        for (auto& e : g.elements)
            e = answer(!e.shown, 7, 7, 7, 7, "OLD", 0x123456);
    Viewer viewers[] = {
        {"a viewer that has nothing yet", nothing_yet(flight)},
        {"a viewer that holds another cockpit", other_flight},
    };
    for (Viewer& v : viewers) {
        EXPECT_TRUE(wire::apply_answers(whole, v.holds).full) << v.who;
        std::string why;
        EXPECT_TRUE(same_answers(v.holds, flight, why)) << v.who << ": " << why;
    }
}

// A viewer that had changes applied, then is sent the whole again (it fell
// behind, the lighting changed): what is blank now reads blank, whatever
// the deltas left there.
TEST(LiveAnswers, TheWholeAfterChangesReplacesWhatTheViewerHeld) {
    auto before = in_flight();
    std::vector<GaugeFrame> seen = nothing_yet(before);
    wire::apply_answers(wire::encode_answers(full_header(), {}, before), seen);
    auto later = before;
    later[0].elements[0] = answer(false, 900, 3, 4, 0.1, "900", 0xFFFF00);   // shown changed, every field moved
    later[2].elements[1].text = "HDG";
    wire::apply_answers(wire::encode_answers({}, before, later), seen);
    std::string why;
    ASSERT_TRUE(same_answers(seen, later, why)) << why;
    // Now every element blank but one: those shown before with a value and a
    // text must read blank.
    auto blank = nothing_yet(later);
    for (std::size_t g = 0; g < later.size(); ++g)
        blank[g].elements.assign(later[g].elements.size(), ElementResult{});
    blank[0].elements[3].value = 1;
    wire::apply_answers(wire::encode_answers(full_header(), {}, blank), seen);
    EXPECT_TRUE(same_answers(seen, blank, why)) << why;
    EXPECT_TRUE(seen[0].elements[0].shown && seen[0].elements[0].value == 0 && seen[0].elements[0].text.empty() &&
                seen[0].elements[0].color == 0)
        << "the element shown hidden with a readout before is blank now";
    // A full message with fewer elements for a gauge than the viewer held.
    blank[2].elements.resize(1);
    wire::apply_answers(wire::encode_answers(full_header(), {}, blank), seen);
    EXPECT_EQ(seen[2].elements.size(), 1u);
}

TEST(LiveAnswers, AMessageCutShortOrNamingWhatIsNotThereIsRefusedWhole) {
    AnswersViewer v;
    v.frame();
    const std::string whole = v.sent.back();
    struct Bad {
        std::string message;
        std::string says;
    };
    std::string other = whole;
    other[0] = 1;
    std::string far_gauge = wire::encode_answers({}, {}, {GaugeFrame{"X", {}}, GaugeFrame{"Y", {}}, GaugeFrame{"Z", {}}});
    // The whole of a gauge of 8 elements that says it has 2: its records name
    // elements past them.
    std::string short_gauge = wire::encode_answers(full_header(), {}, in_flight());
    short_gauge[16] = 2;   // after the header (14 bytes, no JSON), the gauges' count and the gauge's place
    const Bad bad[] = {
        {whole.substr(0, 7), "ends inside the clock"},
        {whole.substr(0, whole.size() - 1), "ends inside"},
        {whole + "x", "bytes after its last gauge"},
        {other, "protocol 2, this one says 1"},
        {far_gauge, "name gauge 2; the hello has 2"},
        {short_gauge, "name element 2 of gauge 0, which has 2"},
    };
    for (const Bad& b : bad) {
        auto seen = v.seen;
        try {
            wire::apply_answers(b.message, seen);
            ADD_FAILURE() << "taken: " << b.says;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(seen.size(), v.seen.size());
        EXPECT_TRUE(seen[0].elements.empty()) << "nothing taken from a refused message";
    }
}

namespace {

using Served = site_bed::SiteBed;

}  // namespace

TEST(LiveSite, TheProtocolIsChosenWhenTheSocketOpens) {
    Served s;
    struct Case {
        const char* target;
        int hello_protocol;   // 0: no hello, an error
    };
    const Case cases[] = {
        {"/ws", 1}, {"/ws?token=abc", 1}, {"/ws?protocol=1", 1}, {"/ws?token=abc&protocol=2", 2},
        {"/ws?protocol=3", 0}, {"/ws?protocol=", 0},
    };
    ViewerId v = 10;
    for (const Case& c : cases) {
        s.site.opened(++v, c.target);
        s.site.needs_picture(v);
        auto hello = s.to(v, "hello");
        if (c.hello_protocol == 0) {
            EXPECT_TRUE(hello.empty()) << c.target;
            auto errors = s.to(v, "error");
            ASSERT_EQ(errors.size(), 1u) << c.target;
            std::string m = errors[0]["message"];
            EXPECT_NE(m.find("protocols 1 (pictures) and 2 (answers)"), std::string::npos) << m;
            continue;
        }
        ASSERT_EQ(hello.size(), 1u) << c.target;
        EXPECT_EQ(hello[0]["protocol"], c.hello_protocol) << c.target;
        EXPECT_EQ(hello[0].contains("answers"), c.hello_protocol == 2) << c.target;
        if (c.hello_protocol == 2) {
            EXPECT_EQ(hello[0]["answers"]["gauges"], (json{"AP1", "GPWS"})) << "in the cockpit's layout order";
            EXPECT_FALSE(hello[0]["answers"]["bitmaps"].empty());
        }
    }
    // A viewer of the answers that sends a picture's "shown" is told both versions.
    s.site.message(v - 2, R"({"shown": 3})");
    auto errors = s.to(v - 2, "error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0]["message"].get<std::string>().find("protocol 1 (pictures)"), std::string::npos);
    EXPECT_NE(errors[0]["message"].get<std::string>().find("protocol 2 (answers)"), std::string::npos);
}
