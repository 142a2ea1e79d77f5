// The live session's three pieces, each alone on a test bed's module: the
// driver the viewers steer (requests applied before the next frame and
// acknowledged with it, the stand-in answers, pause and speed, the limit on
// waiting requests), the pictures fanned out to the viewers (nothing drawn
// for nobody, the whole picture first, then only what changed, and nothing
// to a viewer still drawing), and the site that reads the page's requests
// and hands them on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "panelhost/serve/answers.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "panelhost/serve/wire.h"
#include "gauges/attitude/attitude.h"
#include "panelhost/render/render.h"
#include "tests/testbed/png.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;
using json = nlohmann::json;

namespace {

// What was said to the viewers, in order.
struct Said {
    std::vector<std::pair<ViewerId, json>> texts;
    std::vector<std::pair<ViewerId, std::string>> pictures;
    Reply reply() {
        return [this](ViewerId v, const std::string& t) { texts.emplace_back(v, json::parse(t)); };
    }
    std::size_t batches = 0;   // hand-overs to the server's thread
    Send send() {
        return [this](std::vector<Delivery> batch) {
            ++batches;
            for (const auto& [v, m, picture] : batch) {
                if (picture)
                    pictures.emplace_back(v, *m);
                else
                    texts.emplace_back(v, json::parse(*m));
            }
        };
    }
    std::vector<json> of_type(const std::string& type) const {
        std::vector<json> out;
        for (const auto& [v, j] : texts)
            if (j.value("type", "") == type)
                out.push_back(j);
        return out;
    }
};

// A picture message's header: u32 little-endian length, then the JSON; the
// patches' PNGs follow it.
std::size_t patches_at(const std::string& message) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= std::uint32_t(std::uint8_t(message[std::size_t(i)])) << (8 * i);
    return 4 + n;
}
json header(const std::string& message) { return json::parse(message.substr(4, patches_at(message) - 4)); }

// The clicks a session ran and what they answered.
struct Clicks : Output {
    std::vector<ClickResult> results;
    void click(const Click&, const ClickResult& r, const std::string&) override { results.push_back(r); }
};

Command click_command(const std::string& gauge, std::size_t area, long long seq) {
    Command c;
    c.kind = Command::Click;
    c.click.gauge = gauge;
    c.click.area = area;
    c.seq = seq;
    return c;
}

// A session the driver steers, on a bed with the autopilot's panels.
struct Steered {
    testbed::TestBed bed{{"AP1", "AP2", "GPWS"}};
    Said said;
    Driver driver;
    Session session{bed.host(), 1000, 55};
    explicit Steered(Driver::Options o = {}) : driver(bed.host(), std::move(o), said.reply()) {
        session.add_output(&driver);
        driver.pause(true);   // each frame advanced: no waiting for the real clock in a test
    }
    // One gap and one frame, as Session::run does.
    void step() {
        driver.pause(true);
        driver.advance();
        ASSERT_TRUE(driver.before_frame(session));
        session.frame();
    }
};

TEST(LiveDriver, RequestsRunBeforeTheNextFrameAndAreAcknowledgedWithIt) {
    Steered s;
    Command set;
    set.kind = Command::Vars;
    set.seq = 7;
    VarSetting v;
    v.id = 0x49;
    v.number = 1234;
    set.vars = {v};
    ASSERT_TRUE(s.driver.push(set));
    ASSERT_TRUE(s.driver.push(click_command("GPWS", 0, 8)));
    ASSERT_TRUE(s.driver.push(click_command("GPWS", 99, 9)));   // no such area: an error, the others run
    s.step();
    EXPECT_EQ(s.bed.host().vars().value(0x49), 1234);
    EXPECT_EQ(s.session.clicks(), 1u);
    auto acks = s.said.of_type("ack");
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0]["seq"], 7);
    EXPECT_EQ(acks[1]["seq"], 8);
    EXPECT_EQ(acks[0]["frame"], 1);   // the frame that shows it
    auto errors = s.said.of_type("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["seq"], 9);
    EXPECT_EQ(s.driver.state().frame, 1u);
}

// A click is acknowledged once the frame that ran it has run, with that
// frame's number: the ack and the frame showing it reach the page together.
TEST(LiveDriver, TheAckGoesOnceItsFrameHasRun) {
    Steered s;
    ASSERT_TRUE(s.driver.push(click_command("GPWS", 0, 4)));
    s.driver.pause(true);
    s.driver.advance();
    ASSERT_TRUE(s.driver.before_frame(s.session));
    EXPECT_EQ(s.session.clicks(), 1u) << "the click ran before the frame";
    EXPECT_TRUE(s.said.of_type("ack").empty()) << "acknowledged before its frame ran";
    s.session.frame();
    auto acks = s.said.of_type("ack");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0]["seq"], 4);
    EXPECT_EQ(acks[0]["frame"], s.driver.state().frame);
    s.step();
    EXPECT_EQ(s.said.of_type("ack").size(), 1u) << "acknowledged once";
}

// Without a flight the simulator's answers to the knobs' key events (the
// heading bug, the selected altitude, the modes) are set before the frame
// after the click, through the session like any setting.
TEST(LiveDriver, TheStandInAnswersTheKeyEventsBeforeTheNextFrame) {
    Steered s;
    Clicks clicks;
    s.session.add_output(&clicks);
    long long seq = 0;
    for (const char* g : {"AP1", "AP2"})
        for (std::size_t a = 0; a < Host::mouse_areas(s.bed.host().gauge(g)).size(); ++a)
            ASSERT_TRUE(s.driver.push(click_command(g, a, seq++)));
    s.step();
    std::map<u32, f64> expected;
    for (const auto& r : clicks.results)
        for (const auto& v : answer_keys(r.key_events))
            expected[v.id] = v.number;
    ASSERT_FALSE(expected.empty()) << "no autopilot knob sent a key event the simulator answers";
    s.step();
    for (const auto& [id, value] : expected)
        EXPECT_EQ(s.bed.host().vars().value(id), value) << std::hex << id;
}

// Each key event of the autopilot's knobs and buttons the simulator answers,
// and what it sets: the modes turned on and off whatever value the event
// carries, the settings taken as sent (a descent as a negative speed).
TEST(LiveDriver, TheStandInAnswersEachEventAsTheSimulatorDoes) {
    struct Row {
        const char* what;
        KeyEvent event;
        u32 var;
        f64 value;
    };
    const Row rows[] = {
        {"heading bug to 330", {0x101fa, 330}, VAR_SELECTED_HEADING, 330},
        {"altitude selected 9,000 ft", {0x1024c, 9000}, VAR_ALT_TARGET, 9000},
        {"a descent at 2,000 ft/min", {0x101f4, 0xFFFFF830u}, VAR_VS_TARGET, -2000},
        {"HDG on", {0x1010f, 0}, VAR_HEADING_MODE, 1},
        {"HDG off", {0x10117, 1}, VAR_HEADING_MODE, 0},
        {"ALT on", {0x10110, 0}, VAR_ALT_HOLD, 1},
        {"ALT off", {0x10118, 1}, VAR_ALT_HOLD, 0},
    };
    for (const Row& r : rows) {
        auto settings = answer_keys({r.event});
        ASSERT_EQ(settings.size(), 1u) << r.what;
        EXPECT_EQ(settings[0].id, r.var) << r.what;
        EXPECT_EQ(settings[0].number, r.value) << r.what;
    }
    EXPECT_TRUE(answer_keys({{0x10142, 1}}).empty()) << "an event the simulator answers otherwise";
}

// A recording replayed: its variables follow the session's clock, so it
// pauses and changes speed with the page; it cannot answer the knobs, and the
// stand-in must not either (the recording owns what the answers would set).
TEST(LiveDriver, AReplayedRecordingPausesAndAnswersNothing) {
    Steered s({.replayed = true});
    EXPECT_EQ(s.driver.pause(true), "");
    EXPECT_TRUE(s.driver.state().paused);
    EXPECT_EQ(s.driver.speed(2), "");
    EXPECT_FALSE(s.driver.flying());
    const f64 bug = s.bed.host().vars().value(0x6b);
    Clicks clicks;
    s.session.add_output(&clicks);
    long long seq = 0;
    for (std::size_t a = 0; a < Host::mouse_areas(s.bed.host().gauge("AP2")).size(); ++a)
        ASSERT_TRUE(s.driver.push(click_command("AP2", a, seq++)));
    s.step();
    s.step();
    std::size_t answerable = 0;
    for (const auto& r : clicks.results)
        answerable += answer_keys(r.key_events).size();
    ASSERT_GT(answerable, 0u) << "no knob sent a key event a stand-in would answer";
    EXPECT_EQ(s.bed.host().vars().value(0x6b), bug) << "the heading bug was answered over the recording";
}

TEST(LiveDriver, AFlightRefusesPauseAndSpeedAndTakesTheControls) {
    std::vector<KeyEvent> flown;
    Steered s({.fly = [&](const KeyEvent& e) { flown.push_back(e); }});
    EXPECT_EQ(s.driver.pause(true), "a live flight runs on the real clock: it cannot pause");
    EXPECT_EQ(s.driver.speed(2), "a live flight runs on the real clock: its speed is 1");
    EXPECT_FALSE(s.driver.state().paused);
    Command c;
    c.kind = Command::Fly;
    c.fly = {{0x10001, 5}};
    ASSERT_TRUE(s.driver.push(c));
    s.step();
    ASSERT_EQ(flown.size(), 1u);
    EXPECT_EQ(flown[0].value, 5u);
}

TEST(LiveDriver, PauseSpeedAndStopAreSaidAndHeld) {
    Steered s;
    int changes = 0;
    s.driver.state_changed = [&] { ++changes; };
    EXPECT_EQ(s.driver.pause(false), "");
    EXPECT_EQ(s.driver.advance(), "\"advance\" runs one frame while paused; the frames are running (pause first)");
    EXPECT_EQ(s.driver.pause(true), "");
    EXPECT_EQ(s.driver.speed(0.5), "");
    EXPECT_EQ(changes, 0);   // said by the frame thread, once a frame at most
    EXPECT_TRUE(s.driver.state().paused);
    EXPECT_EQ(s.driver.state().speed, 0.5);
    s.step();   // paused: a frame runs when advanced
    EXPECT_EQ(s.session.frames(), 1u);
    EXPECT_EQ(changes, 1);
    // What changes nothing is not said, however long the frame is waited for.
    EXPECT_EQ(s.driver.pause(true), "");
    EXPECT_EQ(s.driver.speed(0.5), "");
    const auto said_once = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < said_once + 2 * std::chrono::milliseconds(Driver::Options{}.frame_ms))
        std::this_thread::yield();   // a frame's length gone by: a state would be due again, if one were
    s.step();
    EXPECT_EQ(changes, 1);
    s.driver.stop();
    EXPECT_FALSE(s.driver.before_frame(s.session));
}

// Clicks as fast as a pilot can make them are each shown by the next frame,
// a frame early at most, but they do not hurry the clock: frame after frame
// still comes at the pace of the real one.
TEST(LiveDriver, ClicksComingFastDoNotHurryTheClock) {
    Steered s;
    ASSERT_EQ(s.driver.pause(false), "");
    const auto frame = std::chrono::milliseconds(Driver::Options{}.frame_ms);
    const auto started = std::chrono::steady_clock::now();
    const int frames = 6;
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(s.driver.push(click_command("GPWS", 0, -1)));
        ASSERT_TRUE(s.driver.before_frame(s.session));
        s.session.frame();
    }
    EXPECT_EQ(s.session.clicks(), std::size_t(frames));
    // The first frame at once, each other at its time or a frame before it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, (frames - 3) * frame);
}

TEST(LiveDriver, TooManyWaitingRequestsAreRefused) {
    Steered s;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(s.driver.push(click_command("GPWS", 0, -1)));
    EXPECT_FALSE(s.driver.push(click_command("GPWS", 0, -1)));
    Command left;
    left.kind = Command::Left;   // a viewer's leaving is never dropped
    EXPECT_TRUE(s.driver.push(left));
}

// The pictures of a bed's frames, fanned out to viewers.
struct Watched {
    testbed::TestBed bed{{"GPWS", "EADI"}};
    Said said;
    Pictures pictures{bed.host(), said.send()};
    u32 clock = 1000;
    void frame() {
        pictures.frame(bed.frame(clock), "");
        clock += 55;
    }
};

TEST(LivePictures, NobodyWatchingDrawsNothing) {
    Watched w;
    w.frame();
    w.frame();
    EXPECT_TRUE(w.said.pictures.empty());
    EXPECT_EQ(w.pictures.stats().frames, 2u);
    EXPECT_EQ(w.pictures.stats().draw_ms, 0);
}

// The frame thread's own CPU time, in nanoseconds.
std::int64_t thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What drawing and encoding a frame cost is the frame thread's own time, and
// so it stays when that time passes a whole second in the middle of a frame.
TEST(LivePictures, WhatAFrameCostsIsTheFrameThreadsTimeAcrossASecond) {
    Watched w;
    w.pictures.join(1, [](bool) {});
    FrameResult f = w.bed.frame(w.clock);
    // This thread's time up to just before its next whole second: the whole
    // picture drawn first takes longer than what is left of it.
    while (thread_ns() % 1'000'000'000 < 999'700'000)
        ;
    const std::int64_t before = thread_ns();
    w.pictures.frame(f, "");
    const double spent_ms = double(thread_ns() - before) / 1e6;
    ASSERT_EQ(w.said.pictures.size(), 1u);
    const auto& stats = w.pictures.stats();
    EXPECT_GT(stats.draw_ms, 0);
    EXPECT_GE(stats.encode_ms, 0);
    EXPECT_LE(stats.draw_ms + stats.encode_ms, spent_ms + 0.001);
}

TEST(LivePictures, TheWholePictureFirstThenWhatChangedOnceDrawn) {
    Watched w;
    int greeted = 0;
    w.pictures.join(1, [&](bool) { ++greeted; });
    w.pictures.join(1, [&](bool) { ++greeted; });   // fell behind: the picture again, not the greeting
    EXPECT_EQ(greeted, 1);
    w.frame();
    ASSERT_EQ(w.said.pictures.size(), 1u);
    json first = header(w.said.pictures[0].second);
    EXPECT_TRUE(first["full"]);
    EXPECT_EQ(first["frame"], 1);
    EXPECT_FALSE(first["vars"].empty());   // every variable, with the whole picture
    // Still drawing: the next frames are gathered, not sent.
    w.frame();
    w.frame();
    EXPECT_EQ(w.said.pictures.size(), 1u);
    EXPECT_FALSE(w.pictures.shown(1, 2));   // not the picture it was sent: late, ignored
    EXPECT_TRUE(w.pictures.shown(1, 1));    // frames ran while it drew: due now
    w.pictures.send_due();
    ASSERT_EQ(w.said.pictures.size(), 2u);
    json next = header(w.said.pictures[1].second);
    EXPECT_FALSE(next["full"]);
    EXPECT_EQ(next["from"], 2);
    EXPECT_EQ(next["frame"], 3);
    for (const auto& p : next["patches"])   // only what changed: never the whole panel
        EXPECT_LT(p[2].get<int>() * p[3].get<int>(), first["patches"][0][2].get<int>() * first["patches"][0][3].get<int>());
}

// What changed from one frame to the next goes as patches over it alone,
// each inside the picture: a frame still settling (a needle turning at its
// rate) and one that moves the speed tape.
TEST(LivePictures, PatchesCoverOnlyWhatChangedInsideThePicture) {
    Watched w;
    w.pictures.join(1, [](bool) {});
    w.frame();
    ASSERT_EQ(w.said.pictures.size(), 1u);
    const json whole = header(w.said.pictures[0].second)["patches"][0];
    const int area = whole[2].get<int>() * whole[3].get<int>();
    for (int k = 0; k < 3; ++k) {
        if (k == 2)
            w.bed.set(VAR_AIRSPEED, 150);   // the EADI's speed tape moves
        const std::size_t sent = w.said.pictures.size();
        w.pictures.shown(1, unsigned(sent));
        w.frame();
        w.pictures.send_due();
        ASSERT_EQ(w.said.pictures.size(), sent + 1);
        const json h = header(w.said.pictures.back().second);
        int covered = 0;
        for (const auto& p : h["patches"]) {
            SCOPED_TRACE(p.dump());
            EXPECT_GE(p[0].get<int>(), whole[0].get<int>());
            EXPECT_GE(p[1].get<int>(), whole[1].get<int>());
            EXPECT_LE(p[0].get<int>() + p[2].get<int>(), whole[0].get<int>() + whole[2].get<int>());
            EXPECT_LE(p[1].get<int>() + p[3].get<int>(), whole[1].get<int>() + whole[3].get<int>());
            covered += p[2].get<int>() * p[3].get<int>();
        }
        EXPECT_LT(covered, area / 4) << "frame " << h["frame"] << ": " << h["patches"].dump();
    }
}

// A viewer of pictures that comes while only viewers of the answers watch is
// drawn the frame from its answers: the same cockpit, every gauge in its
// place, that a viewer watching all along was sent.
TEST(LivePictures, AViewerComingWhileOnlyAnswersAreWatchedSeesTheSameCockpit) {
    auto patches = [](const std::string& message) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint32_t(std::uint8_t(message[std::size_t(i)])) << (8 * i);
        return message.substr(4 + n);
    };
    std::string watched;   // one host at a time: the viewer watching all along first
    {
        Watched pictured;
        pictured.pictures.join(1, [](bool) {});
        pictured.frame();
        ASSERT_EQ(pictured.said.pictures.size(), 1u);
        watched = patches(pictured.said.pictures[0].second);
    }
    Watched answered;
    answered.pictures.join(1, [](bool) {}, panelhost::wire::ANSWERS);
    answered.frame();
    answered.pictures.join(2, [](bool) {});
    answered.pictures.send_due();
    std::string late;
    for (const auto& [viewer, message] : answered.said.pictures)
        if (viewer == 2)
            late = patches(message);
    ASSERT_FALSE(late.empty()) << "the viewer that came was sent no picture";
    EXPECT_TRUE(late == watched) << "another cockpit than the one watched all along";
}

// A viewer's cockpit put together from the pictures alone is, picture for
// picture, the cockpit draw_panel draws for that frame, whenever the viewer
// came and however long it takes to draw: the first frames, where the
// radio-altitude readout appears at the second (the EADI shows it from the
// reading of the frame before), and a sink towards the ground that changes it.
// A picture missed leaves the bottom rows of the readout's box stale: nothing
// changes there again.
TEST(LivePictures, TheCockpitPutTogetherFromThePicturesIsTheOneDrawnWhole) {
    struct Viewing {
        const char* story;
        u32 joins_before;   // the frame the viewer comes before
        u32 draws_for;      // frames run while it draws each picture
    };
    const Viewing viewings[] = {
        {"comes before the first frame and draws at once", 1, 0},
        {"comes before the first frame and draws slowly", 1, 2},
        {"comes before the second frame, the readout appearing", 2, 1},
        {"comes once the readout shows", 4, 0},
    };
    // Pitch, bank and airspeed, then a sink to 300 m and 200 m above the ground.
    const std::map<u32, std::vector<std::pair<u32, double>>> changes = {
        {5, {{VAR_PITCH, 7.5}, {VAR_BANK, 20}, {VAR_BANK_SIGNED, 20}, {VAR_AIRSPEED, 180}}},
        {6,
         {{VAR_PITCH, -3}, {VAR_BANK, 340}, {VAR_BANK_SIGNED, -20}, {VAR_ALTITUDE_M, 300}, {VAR_VERTICAL_SPEED, -4000}}},
        {7, {{VAR_PITCH, 2}, {VAR_ALTITUDE_M, 200}, {VAR_VERTICAL_SPEED, 0}}},
    };
    for (const Viewing& v : viewings) {
        SCOPED_TRACE(v.story);
        Watched w;
        render::Bitmaps bitmaps(w.bed.host().module());
        render::Renderer whole(bitmaps);
        std::map<u32, render::Image> drawn;   // draw_panel's cockpit of each frame
        render::Image seen;
        std::size_t read = 0;
        // The pictures not yet read, drawn over the viewer's cockpit.
        auto look = [&] {
            for (; read < w.said.pictures.size(); ++read) {
                const std::string& m = w.said.pictures[read].second;
                const json h = header(m);
                const render::Image& want = drawn.at(h["frame"].get<u32>());
                if (h["full"].get<bool>())
                    seen = render::Image(want.w, want.h, 0);
                std::size_t at = patches_at(m);
                for (const auto& p : h["patches"]) {
                    const testpng::Picture patch = testpng::read_memory(m.data() + at, p[4].get<std::size_t>());
                    ASSERT_EQ(patch.error, "");
                    at += p[4].get<std::size_t>();
                    for (int y = 0; y < patch.h; ++y)
                        for (int x = 0; x < patch.w; ++x)
                            seen.px[std::size_t(p[1].get<int>() + y) * seen.w + p[0].get<int>() + x] =
                                0xFF000000u | patch.at(x, y);
                }
                std::size_t stale = 0, first = 0;
                for (std::size_t i = want.px.size(); i-- > 0;)
                    if ((want.px[i] & 0xFFFFFF) != (seen.px[i] & 0xFFFFFF)) {
                        ++stale;
                        first = i;
                    }
                EXPECT_EQ(stale, 0u) << "frame " << h["frame"] << ": stale pixels, the first at "
                                     << first % std::size_t(want.w) << ", " << first / std::size_t(want.w);
            }
        };
        // The picture it is drawing (its frame) and the frame it came at.
        u32 drawing = 0, since = 0, shown = 0;
        auto came = [&](u32 frame) {
            if (drawing == 0 && read > 0 && header(w.said.pictures.back().second)["frame"] != shown) {
                drawing = header(w.said.pictures.back().second)["frame"];
                since = frame;
            }
        };
        for (u32 frame = 1; frame <= 9; ++frame) {
            if (frame == v.joins_before)
                w.pictures.join(1, [](bool) {});
            if (auto c = changes.find(frame); c != changes.end())
                for (const auto& [id, value] : c->second)
                    w.bed.set(id, value);
            const FrameResult& f = w.bed.frame(w.clock);
            w.clock += 55;
            drawn[f.frame] = render::draw_panel(whole, w.bed.host(), f, render::Lighting{});
            if (frame <= 2) {
                ASSERT_EQ(w.bed.shown("EADI", eadi::RA_TEXT), frame == 2) << "frame " << frame;
            }
            w.pictures.frame(f, "");
            look();
            came(frame);
            // Drawn: it says so, and what ran meanwhile comes at once.
            if (drawing != 0 && frame - since >= v.draws_for) {
                shown = drawing;
                drawing = 0;
                if (w.pictures.shown(1, shown))
                    w.pictures.send_due();
                look();
                came(frame);
            }
        }
        EXPECT_GE(read, 3u) << "too few pictures to tell";
    }
}

TEST(LivePictures, ClicksAndTheirEventsGoWithTheFrameAfterThem) {
    Watched w;
    w.pictures.join(1, [](bool) {});
    w.pictures.join(2, [](bool) {});
    Click c;
    c.gauge = "GPWS";
    c.area = 0;
    w.pictures.click(c, w.bed.click("GPWS", 0), "");
    w.frame();
    ASSERT_EQ(w.said.pictures.size(), 2u);
    json h = header(w.said.pictures[0].second);
    ASSERT_EQ(h["clicks"].size(), 1u);
    EXPECT_EQ(h["clicks"][0]["click"], (json{{"gauge", "GPWS"}, {"area", 0}}));
    // Both viewers are sent the same picture, encoded once.
    EXPECT_EQ(w.said.pictures[0].second, w.said.pictures[1].second);
    w.pictures.leave(2);
    EXPECT_TRUE(w.pictures.shown(1, 1) == false);   // nothing ran since
    w.frame();
    EXPECT_EQ(w.said.pictures.size(), 3u);
    EXPECT_EQ(w.said.pictures[2].first, 1u);
}

// The site on a bed, its driver not running: what a message hands on shows
// in the driver's queue once a frame runs.
struct Served {
    testbed::TestBed bed{{"GPWS", "AP1"}};
    Said said;
    std::vector<json> broadcast;
    Driver driver{bed.host(), {}, said.reply()};
    Pictures pictures{bed.host(), said.send()};
    Scenario setup;
    Recording recording{setup};
    Site site{bed.host(), {}, driver, pictures, recording};
    Session session{bed.host(), 1000, 55};
    Served() {
        site.answer_with(said.reply(), [this](const std::string& t) { broadcast.push_back(json::parse(t)); });
        driver.state_changed = [this] { site.send_state(); };
        session.add_output(&recording);
        session.add_output(&driver);
    }
    void step() {
        driver.pause(true);
        driver.advance();
        ASSERT_TRUE(driver.before_frame(session));
        session.frame();
    }
};

TEST(LiveSite, AViewersStepIsCheckedAsAScenarioStepAndHandedOn) {
    Served s;
    s.site.message(1, R"({"seq": 3, "step": {"click": {"gauge": "GPWS", "area": 0}}})");
    s.site.message(1, R"({"seq": 4, "step": {"vars": {"0x49": 500}}})");
    s.site.message(1, R"({"seq": 5, "step": {"click": {"gauge": "GPWS", "area": 9}}})");
    s.site.message(1, R"({"seq": 6, "step": {"click": {"gauge": "EADI", "area": 0}}})");
    s.site.message(1, R"({"seq": 7, "step": )" + std::string(40, '[') + "1" + std::string(40, ']') + "}");
    s.step();
    EXPECT_EQ(s.session.clicks(), 1u);
    EXPECT_EQ(s.bed.host().vars().value(0x49), 500);
    auto errors = s.said.of_type("error");
    ASSERT_EQ(errors.size(), 3u);
    // As the same step of a file would be told, the message in place of the file.
    EXPECT_EQ(errors[0]["message"], "message: steps[0] (click): gauge GPWS has " +
                                        std::to_string(Host::mouse_areas(s.bed.host().gauge("GPWS")).size()) +
                                        " mouse area(s), 0 to " +
                                        std::to_string(Host::mouse_areas(s.bed.host().gauge("GPWS")).size() - 1) +
                                        "; there is no area 9");
    EXPECT_NE(errors[1]["message"].get<std::string>().find("'EADI' is not installed"), std::string::npos);
    EXPECT_NE(errors[2]["message"].get<std::string>().find("nested more than 32 levels"), std::string::npos);
    EXPECT_EQ(s.said.of_type("ack").size(), 2u);
    // The recording holds the click and the setting, for the Record button.
    Response r = s.site.get("/record");
    ASSERT_EQ(r.status, 200);
    json rec = json::parse(r.body);
    EXPECT_NE(rec["scenario"].get<std::string>().find(R"({"click":{"gauge":"GPWS","area":0}})"), std::string::npos);
    Response t = s.site.get("/record/trace?bytes=" + std::to_string(rec["trace_bytes"].get<std::uint64_t>()));
    ASSERT_TRUE(t.stream);
    std::string trace;
    t.stream([&](const char* data, std::size_t n) {
        trace.append(data, n);
        return true;
    });
    EXPECT_EQ(trace.size(), t.stream_bytes);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2);   // the click's line and the frame's
    EXPECT_EQ(s.site.get("/record/trace?bytes=" + std::to_string(t.stream_bytes + 1)).status, 400);
    EXPECT_EQ(s.site.get("/record/trace?bytes=-1").status, 400);
    // The length asked beside the other fields of the query, before or after them.
    for (const char* query : {"bytes=1&token=abc", "token=abc&bytes=1", "a=1&bytes=1&b=2"}) {
        Response part = s.site.get(std::string("/record/trace?") + query);
        EXPECT_EQ(part.status, 200) << query;
        EXPECT_EQ(part.stream_bytes, 1u) << query;
    }
}

TEST(LiveSite, PauseSpeedAndNightAreSaidToEveryViewer) {
    Served s;
    s.site.message(1, R"({"pause": true})");
    s.site.message(1, R"({"speed": 2.5})");
    s.site.message(1, R"({"night": true})");
    s.site.message(1, R"({"speed": 50})");
    for (int i = 0; i < 50; ++i)   // a flood that changes nothing
        s.site.message(1, i % 2 ? R"({"pause": true})" : R"({"night": true})");
    s.step();
    // Said once, at the frame, whatever the number of messages.
    ASSERT_EQ(s.broadcast.size(), 1u);
    EXPECT_EQ(s.broadcast[0], (json{{"type", "state"}, {"paused", true}, {"speed", 2.5}, {"night", true},
                                    {"scenario", "none"}, {"frame", 0}, {"clock_ms", 0}}));
    EXPECT_TRUE(s.pictures.night());
    ASSERT_EQ(s.said.of_type("error").size(), 1u);
    EXPECT_EQ(s.said.of_type("error")[0]["message"], "\"speed\" is a number from 0.1 to 10 (1: the real clock)");
    // Night is a switch flipped, not a flood: each change redraws every viewer's cockpit.
    s.site.message(1, R"({"night": false})");
    EXPECT_NE(s.said.of_type("error").back()["message"].get<std::string>().find("at most every 250 ms"),
              std::string::npos);
    EXPECT_TRUE(s.pictures.night());
}

// What a message may not be: each refused with what is wrong, and nothing changes.
TEST(LiveSite, CommandsThatDoNotFitAreRefused) {
    Served s;
    struct Case {
        std::string message, error;
    };
    const std::vector<Case> cases = {
        {R"({"advance": 1})", "\"advance\" runs one frame while paused; the frames are running (pause first)"},
        {R"({"pause": true, "pause": false})", "\"pause\" is given twice in one message: give each once"},
        {R"({"step": {"vars": {"0x49": 1, "0x49": 2}}})", "\"0x49\" is given twice in one message: give each once"},
        // A name cut short in the middle of a character still makes a reply the page can read.
        {"{\"" + std::string(63, 'a') + "\u00e9\": 1, \"" + std::string(63, 'a') + "\u00e9\": 2}",
         "\"" + std::string(63, 'a') + "\xEF\xBF\xBD\" is given twice in one message: give each once"},
        {R"({"seq": -1, "pause": true})", "\"seq\" is a whole number from 0 to 2^53"},
        {R"({"seq": 1.5, "pause": true})", "\"seq\" is a whole number from 0 to 2^53"},
        {R"({"step": {"hold": {"gauge": "AP1", "area": 0, "repeats": 10000}}})",
         "a live hold repeats at most 20 times (hold the button on the page for longer)"},
        {R"({"pause": true})", ""},
        {R"({"advance": "x"})", "\"advance\" is 1: one frame a message"},
        {R"({"advance": -1})", "\"advance\" is 1: one frame a message"},
        {R"({"advance": 2})", "\"advance\" is 1: one frame a message"},
        {R"({"advance": 1.5})", "\"advance\" is 1: one frame a message"},
        {R"({"advance": 1})", ""},
    };
    for (const auto& c : cases) {
        std::size_t before = s.said.of_type("error").size();
        s.site.message(1, c.message);
        auto errors = s.said.of_type("error");
        if (c.error.empty()) {
            EXPECT_EQ(errors.size(), before) << c.message;
        } else {
            ASSERT_EQ(errors.size(), before + 1) << c.message;
            EXPECT_EQ(errors.back()["message"], c.error) << c.message;
        }
    }
    EXPECT_TRUE(s.driver.state().paused);
}

TEST(LiveSite, ANewViewerIsGreetedOnceWithTheLayout) {
    Served s;
    s.site.needs_picture(4);
    s.site.needs_picture(4);
    auto hello = s.said.of_type("hello");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(hello[0]["gauges"].size(), 2u);
    EXPECT_EQ(hello[0]["state"]["type"], "state");
    EXPECT_FALSE(hello[0]["flight"]);
    s.site.left(4);
    s.site.needs_picture(4);   // came back: greeted again
    EXPECT_EQ(s.said.of_type("hello").size(), 2u);
}

// The page's own renderer, the WebAssembly cockpit, served from the web
// build's folder under its content's hash: a viewer of the answers is told
// where its script is and how large its module, and both are served whole.
TEST(LiveSite, TheWebRendererIsServedBesideTheAnswers) {
    const auto web = std::filesystem::temp_directory_path() / ("live-web-" + std::to_string(::getpid()));
    std::filesystem::create_directories(web);
    const std::string js = "// the renderer's loader\n", wasm = std::string("\0asm\1\0\0\0", 8) + "the cockpit";
    std::ofstream(web / "korvanel-view.js", std::ios::binary) << js;
    std::ofstream(web / "korvanel-view.wasm", std::ios::binary) << wasm;
    ::setenv("PANELHOST_WEB_DIR", web.c_str(), 1);
    {
        Served s;
        s.site.opened(4, "/ws?protocol=2");
        s.site.needs_picture(4);
        auto hello = s.said.of_type("hello");
        ASSERT_EQ(hello.size(), 1u);
        const json& answers = hello[0]["answers"];
        ASSERT_TRUE(answers.contains("renderer")) << answers.dump();
        const std::string script = answers["renderer"];
        EXPECT_EQ(answers["renderer_bytes"], wasm.size());
        Response r = s.site.get(script);
        EXPECT_EQ(r.status, 200) << script;
        EXPECT_EQ(r.body, js);
        const std::string module = script.substr(0, script.rfind('/') + 1) + "korvanel-view.wasm";
        Response m = s.site.get(module);
        EXPECT_EQ(m.status, 200) << module;
        EXPECT_EQ(m.type, "application/wasm");
        EXPECT_EQ(m.body, wasm);
    }
    ::unsetenv("PANELHOST_WEB_DIR");
    std::filesystem::remove_all(web);
}

TEST(LiveSite, PathsAreLookedUpInTables) {
    Served s;
    EXPECT_EQ(s.site.get("/").status, 200);
    EXPECT_EQ(s.site.get("/gauge/GPWS").status, 200);
    Response none = s.site.get("/gauge/EADI");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, "no gauge 'EADI' is installed; the gauges are GPWS, AP1\n");
    EXPECT_EQ(s.site.get("/sound/../../etc/passwd.wav").status, 404);
    EXPECT_EQ(s.site.get("/nothing").status, 404);
    // Screens are the table's, whatever is installed; an unknown one is
    // answered with the list.
    EXPECT_EQ(s.site.get("/screen/main").status, 200);
    EXPECT_EQ(s.site.get("/screen/cockpit").status, 200);
    Response no_screen = s.site.get("/screen/roof");
    EXPECT_EQ(no_screen.status, 404);
    EXPECT_EQ(no_screen.body, "no screen 'roof'; the screens are cockpit, main, overhead, pedestal, standby\n");
}

}  // namespace
