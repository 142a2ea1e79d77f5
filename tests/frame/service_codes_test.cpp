// The simulator calls a gauge's callback with other service codes besides
// install (2) and pre-update (6), around installing, drawing and removing
// the gauge, and calls the seven generic gauge routines itself. The gauges
// act on 2 and 6 only: every other code, and every routine, must leave the
// cockpit exactly as it was, frame for frame.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "panelhost/core/trace.h"
#include "tests/testbed/testbed.h"

namespace {

// Every code a host might send, besides the two the gauges act on.
std::vector<s32> other_codes() {
    std::vector<s32> codes;
    for (s32 c = 0; c <= 20; ++c)
        if (c != SERVICE_INSTALL && c != SERVICE_PRE_UPDATE)
            codes.push_back(c);
    codes.push_back(-1);
    codes.push_back(std::numeric_limits<s32>::max());
    codes.push_back(std::numeric_limits<s32>::min());
    return codes;
}

// A short story of the whole panel: values that move the gauges, clicks on
// every area; `between` runs before each frame. Returns the trace lines.
std::vector<std::string> fly(const std::function<void(panelhost::Host&)>& between) {
    testbed::TestBed bed;
    panelhost::Host& host = bed.host();
    std::vector<std::string> lines;
    std::string line;
    for (unsigned f = 0; f < 40; ++f) {
        bed.set(0x49, 2500.0 - f * 60).set(0x41, -1800).set(0x3d, 150 + f).set(0xa, f % 2);
        between(host);
        panelhost::trace::frame_line(line, bed.frame(1000 + f * 55));
        lines.push_back(line);
        for (GaugeHeader* g : host.installed()) {
            auto areas = panelhost::Host::mouse_areas(g);
            if (!areas.empty()) {
                between(host);
                panelhost::ClickResult r = host.click(g->name, f % areas.size());
                panelhost::Click step;
                step.gauge = g->name;
                step.area = f % areas.size();
                panelhost::trace::click_line(line, step, r);
                lines.push_back(line);
            }
        }
    }
    return lines;
}

TEST(ServiceCodes, OtherCodesAndTheGenericRoutinesChangeNothing) {
    const std::vector<std::string> plain = fly([](panelhost::Host&) {});
    const std::vector<s32> codes = other_codes();
    const std::vector<std::string> called = fly([&](panelhost::Host& host) {
        for (GaugeHeader* g : host.installed()) {
            if (g->callback != nullptr)
                for (s32 code : codes)
                    g->callback(g, code, 0xFFFFFFFFu);
            g->query();
            g->install(nullptr);
            g->initialize();
            g->update();
            g->generate(0);
            g->generate(1);
            g->draw();
            g->kill();
        }
    });
    ASSERT_EQ(called.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(called[i], plain[i]) << "trace line " << i + 1;
}

}  // namespace
