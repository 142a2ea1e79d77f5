// The scenario a live session records (what the Record button returns): it
// is written to a temporary file as the session runs, so that a long session
// does not grow in memory, and read back whole on each request. Read back, it
// must parse as the scenario that replays the session: frames run in a row
// become one "frames" step, each click, hold, setting and wait a step of its
// own in the order they came, and reading it does not disturb what is
// written after.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"

using namespace panelhost;

namespace {

// One thing the session did, as a row: 'f' a frame, 'v' a setting, 'c' a
// click, 'h' a hold at a point, 'w' a wait, 'k' a key event the pilot sent
// from the page's controls, 'r' the recording read back.
void act(ScenarioRecorder& r, char what) {
    switch (what) {
    case 'f': r.frame(FrameResult{}, ""); break;
    case 'v': {
        VarSetting v;
        v.id = 0x49;
        v.number = 1500.5;
        r.vars({v});
        break;
    }
    case 'c': {
        Click c;
        c.gauge = "GPWS";
        c.area = 1;
        r.click(c, ClickResult{}, "");
        break;
    }
    case 'h': {
        Click c;
        c.hold = true;
        c.gauge = "AP2";
        c.area = 2;
        c.repeats = 4;
        c.has_point = true;
        c.x = 3;
        c.y = 5;
        r.click(c, ClickResult{}, "");
        break;
    }
    case 'w': r.wait(250); break;
    case 'k': {
        // The page's yoke pushed forward: the pilot's own key event.
        KeyEvent e;
        e.id = 0x7f000001;
        e.value = -4096;
        r.key(e, "");
        break;
    }
    case 'r': (void)r.json("read while recording"); break;
    }
}

// The steps of the recorded scenario in a short form: "f3" three frames,
// "v" a setting, "c" a click, "h4@3,5" a hold, "w250" a wait, "kID=V" a key event.
std::string steps_of(const std::string& text) {
    Scenario s = parse_scenario(text, "recorded.json");
    std::string out;
    for (const Step& st : s.steps) {
        if (!out.empty())
            out += ' ';
        switch (st.kind) {
        case StepKind::Frames: out += "f" + std::to_string(st.frames); break;
        case StepKind::Vars: out += "v"; break;
        case StepKind::Click: out += "c"; break;
        case StepKind::Hold:
            out += "h" + std::to_string(st.click.repeats) + "@" + std::to_string(st.click.x) + "," + std::to_string(st.click.y);
            break;
        case StepKind::WaitMs: out += "w" + std::to_string(st.wait_ms); break;
        case StepKind::Key:
            out += "k" + std::to_string(st.key.id) + "=" + std::to_string(st.key.value);
            break;
        }
    }
    return out;
}

}  // namespace

TEST(ScenarioRecorder, RecordsWhatWasDoneInOrder) {
    struct Case {
        const char* done;
        const char* steps;
    } cases[] = {
        {"", ""},
        {"fff", "f3"},
        {"vffcf", "v f2 c f1"},
        {"ffhwfv", "f2 h4@3,5 w250 f1 v"},
        {"cc", "c c"},
        // The yoke between frames comes back as a key step in its place; nose down is
        // carried as its 32-bit two's complement, as the flight model takes it.
        {"fkfk", "f1 k2130706433=4294963200 f1 k2130706433=4294963200"},
        // Read back while the session runs: what comes after is still recorded, once.
        {"ffrffrvrf", "f4 v f1"},
        {"rrcrfr", "c f1"},
    };
    for (const auto& c : cases) {
        Scenario setup;
        setup.gauges = {"GPWS", "AP2"};
        ScenarioRecorder r(setup);
        for (const char* p = c.done; *p; ++p)
            act(r, *p);
        std::string text = r.json("recorded");
        EXPECT_EQ(steps_of(text), c.steps) << "done: " << c.done << "\n" << text;
        // Read twice, the same text.
        EXPECT_EQ(r.json("recorded"), text) << "done: " << c.done;
    }
}

// The starting set-up comes back with the steps: a replay starts where the session did.
TEST(ScenarioRecorder, KeepsTheSetUp) {
    Scenario setup;
    setup.gauges = {"EADI"};
    setup.clock_ms = 1000;
    setup.frame_ms = 40;
    VarSetting v;
    v.id = 0x3d;
    v.number = 180;
    setup.vars = {v};
    ScenarioRecorder r(setup);
    act(r, 'f');
    Scenario back = parse_scenario(r.json("recorded"), "recorded.json");
    EXPECT_EQ(back.description, "recorded");
    EXPECT_EQ(back.gauges, setup.gauges);
    EXPECT_EQ(back.clock_ms, 1000u);
    EXPECT_EQ(back.frame_ms, 40u);
    ASSERT_EQ(back.vars.size(), 1u);
    EXPECT_EQ(back.vars[0].id, 0x3du);
    EXPECT_EQ(back.vars[0].number, 180);
}

// Text appended after a read lands after what was there, not over it.
TEST(SpillFile, ReadsBackWhatWasAppendedAcrossReads) {
    SpillFile f;
    EXPECT_EQ(f.read(), "");
    f.append("one\n");
    EXPECT_EQ(f.read(), "one\n");
    f.append("two\n");
    f.append("");
    EXPECT_EQ(f.read(), "one\ntwo\n");
    std::string big(1 << 20, 'x');
    f.append(big);
    EXPECT_EQ(f.read(), "one\ntwo\n" + big);
    EXPECT_EQ(f.size(), 8u + big.size());
}
