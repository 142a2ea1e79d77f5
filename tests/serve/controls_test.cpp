// The live page's flying controls (yoke, power, gear, flaps) as the key
// events the aircraft is flown with, and what the page is told when it asks
// for something the controls cannot do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/core/scenario.h"
#include "panelhost/flight/commands.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/messages.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;
namespace flight = panelhost::flight;

namespace {

// A site whose driver flies a flight (or none).
struct Cockpit {
    testbed::TestBed bed{{"GEAR", "FLAP"}};
    // Built in the constructor's initializer list, after the bed whose host it is given; the
    // pictures and the site below refer to the same host, so the order of these members matters.
    Driver driver;
    Pictures pictures{bed.host(), [](std::vector<Delivery>) {}};
    Scenario setup;
    Recording recording{setup};
    Site site{bed.host(), {}, driver, pictures, recording};
    // Flying hands the driver a function that drops each key event: the tests read the events from
    // the parsed message, so nothing has to receive them.
    explicit Cockpit(bool flying)
        : driver(bed.host(), flying ? Driver::Options{nullptr, 55, [](const KeyEvent&) {}} : Driver::Options{},
                 [](ViewerId, const std::string&) {}) {}
    // Wraps `what` as the value of "fly" and parses it as a viewer's message, returning the events
    // of the resulting command. Nothing is pushed to the driver and no frame runs. `error` is
    // overwritten on each call: the refusal's text, or empty when accepted.
    std::vector<KeyEvent> fly(const char* what, std::string& error) {
        Serving serving;
        serving.flying = driver.flying();
        // `what` is pasted in unquoted, so it must itself be a complete JSON value.
        Asked a = read_message(std::string(R"({"fly": )") + what + "}", 7, bed.host(), serving);
        error = a.kind == Asked::Refused ? a.error : "";
        return a.kind == Asked::Refused ? std::vector<KeyEvent>{} : a.command.fly;
    }
};

// Compared whole with the reply, so a change to the wording there must be made here too.
const char* FORMS = "\"fly\" is {\"pitch\": -1..1}, {\"power\": 0..1}, {\"gear\": \"toggle\"} or {\"flaps\": 1 or -1}";

}  // namespace

TEST(FlyingControls, EachControlIsTheKeyEventsTheSimulatorsLeversSend) {
    // Full travel is 16383 either way. Nose down is carried as its unsigned 32-bit wrap,
    // 4294950913, and half power, 8191.5, is expected rounded up to 8192.
    struct Case {
        const char* what;
        // Compared in order: one power request must give lever 1's event, then lever 2's.
        std::vector<std::pair<u32, u32>> events;   // key event, value
    } cases[] = {
        {R"({"pitch": 1})", {{flight::YOKE_PITCH, 16383}}},
        {R"({"pitch": -1})", {{flight::YOKE_PITCH, u32(-16383)}}},
        {R"({"pitch": 0})", {{flight::YOKE_PITCH, 0}}},
        {R"({"power": 1})", {{flight::POWER_LEVER1_SET, 16383}, {flight::POWER_LEVER2_SET, 16383}}},
        {R"({"power": 0.5})", {{flight::POWER_LEVER1_SET, 8192}, {flight::POWER_LEVER2_SET, 8192}}},
        {R"({"gear": "toggle"})", {{flight::GEAR_TOGGLE, 0}}},
        {R"({"flaps": 1})", {{flight::FLAPS_DOWN_ONE, 0}}},
        {R"({"flaps": -1})", {{flight::FLAPS_UP_ONE, 0}}},
    };
    Cockpit c(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string error;
        std::vector<std::pair<u32, u32>> got;
        for (const KeyEvent& e : c.fly(k.what, error))
            got.emplace_back(e.id, e.value);
        EXPECT_EQ(error, "");
        EXPECT_EQ(got, k.events);
    }
}

// A lone pitch or power with a bad value is told that control's range; any other misfit, even two
// valid controls together, is told the list of forms.
TEST(FlyingControls, WhatTheControlsCannotDoIsRefusedNamingWhatTheyCan) {
    const std::string pitch = "\"pitch\" is a number from -1 (full nose down) to 1 (full nose up)";
    const std::string power = "\"power\" is a number from 0 (idle) to 1 (full power)";
    struct Case {
        const char* what;
        std::string error;
    } cases[] = {
        {R"({"flaps": 2})", FORMS},          // one detent at a time
        {R"({"flaps": 0})", FORMS},
        {R"({"flaps": "down"})", FORMS},
        {R"({"gear": "down"})", FORMS},      // the handle toggles
        {R"({"pitch": 0, "power": 0})", FORMS},
        {R"({})", FORMS},
        {R"([1])", FORMS},
        {R"({"pitch": 1.5})", pitch},
        {R"({"pitch": "up"})", pitch},
        {R"({"power": -0.1})", power},
        {R"({"power": 1.01})", power},
    };
    {
        // The enclosing braces destroy this cockpit before the parked one is built.
        Cockpit c(true);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            std::string error;
            EXPECT_TRUE(c.fly(k.what, error).empty());
            EXPECT_EQ(error, k.error);
        }
    }
    Cockpit parked(false);   // one panel host at a time
    std::string error;
    // The flying cockpit accepts this same request, so only the absent flight can be the reason
    // for refusal.
    EXPECT_TRUE(parked.fly(R"({"flaps": 1})", error).empty());
    EXPECT_EQ(error, "no flight to fly: the controls fly the flight of 'panelhost serve --flight SCRIPT.xml'");
}
