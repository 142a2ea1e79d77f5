// A button held down on the live page repeats every frame, as the simulator
// repeats a held area, until the viewer lets go, or leaves: a closed page
// must not leave the autopilot's wheel turning.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;

namespace {

// The autopilot's panel served to viewers, frame by frame.
struct Panel {
    testbed::TestBed bed{{"AP2"}};
    Driver driver{bed.host(), {}, [](ViewerId, const std::string&) {}};
    Pictures pictures{bed.host(), [](std::vector<Delivery>) {}};
    Scenario setup;
    Recording recording{setup};
    Site site{bed.host(), {}, driver, pictures, recording};
    Session session{bed.host(), 1000, 55};
    Panel() {
        site.answer_with([](ViewerId, const std::string&) {}, [](const std::string&) {});
        session.add_output(&driver);
    }
    // The clicks of `n` more frames.
    unsigned frames(int n) {
        const unsigned before = session.clicks();
        for (int k = 0; k < n; ++k) {
            driver.pause(true);
            driver.advance();
            EXPECT_TRUE(driver.before_frame(session));
            session.frame();
        }
        return session.clicks() - before;
    }
};

// AP2's area 2 repeats while held (the page's press-and-hold).
const char* PRESS = R"({"press": {"gauge": "AP2", "area": 2}})";

}  // namespace

TEST(ViewerLeaves, AButtonHeldByAViewerWhoLeavesIsLetGo) {
    Panel p;
    p.site.needs_picture(3);
    p.site.needs_picture(4);
    p.site.message(3, PRESS);
    EXPECT_EQ(p.frames(4), 4u) << "the press, then a click a frame while held";
    p.site.left(4);   // another viewer leaving lets go of nothing
    EXPECT_EQ(p.frames(3), 3u);
    p.site.left(3);
    EXPECT_EQ(p.frames(3), 0u) << "the button still held after its viewer left";
}

TEST(ViewerLeaves, ReleasingTheButtonLetsGoOfIt) {
    Panel p;
    p.site.needs_picture(3);
    p.site.message(3, PRESS);
    EXPECT_EQ(p.frames(2), 2u);
    p.site.message(3, R"({"release": true})");
    EXPECT_EQ(p.frames(3), 0u);
}
