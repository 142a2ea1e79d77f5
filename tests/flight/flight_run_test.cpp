// panelhost run --flight, as a user runs it: the recorded flights replayed
// (what the GPWS says must be what the flight's terrain calls for), and a
// stand-in JSBSim that fails in each way a child can, to see the run stop
// with the documented message and status, its child gone and no output left.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "gauges/gpws/gpws.h"
#include "panelhost/flight/feed.h"
#include "panelhost/flight/mapping.h"
#include "panelhost/flight/radios.h"
#include "tests/e2e/e2e_util.h"

namespace {

using e2e::Scratch;
namespace fs = std::filesystem;
namespace fl = panelhost::flight;

const fs::path flights = fs::path(COCKPIT_SOURCE_DIR) / "scenarios" / "flights";

// The frames of a flight's own scenario.
int frames_of(const std::string& name) {
    auto s = nlohmann::json::parse(e2e::slurp(flights / (name + ".json")));
    return s["steps"][0]["frames"].get<int>();
}

// The GPWS call-outs by their sound's name.
const std::map<std::string, GpwsAlert> callouts = {
    {"pullup", GPWS_PULL_UP},          {"too_low_terrain", GPWS_TOO_LOW_TERRAIN},
    {"too_low_gear", GPWS_TOO_LOW_GEAR}, {"too_low_flap", GPWS_TOO_LOW_FLAPS},
    {"sink_rate", GPWS_SINK_RATE},     {"glide_slope", GPWS_GLIDE_SLOPE},
};

// Replays a recorded flight with the attitude display (which works out the
// radio altitude) and the GPWS; returns the call-outs started, by frame
// time, after checking each one's envelope against the flight's own values
// at that frame.
std::vector<std::pair<double, std::string>> replay_and_check(const std::string& name) {
    Scratch scratch;
    e2e::write_file(scratch / "s.json", R"({"gauges": ["EADI", "GPWS"], "clock_ms": 1000, "frame_ms": 55,
        "steps": [{"frames": )" + std::to_string(frames_of(name)) + "}]}");
    auto csv = (flights / (name + ".csv")).string();
    auto r = e2e::panelhost({"run", (scratch / "s.json").string(), "--flight", csv, "--trace",
                             (scratch / "t.jsonl").string()}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;

    fl::Feed feed(fl::open_csv(csv));
    std::vector<panelhost::VarSetting> values;
    auto var = [&](u32 id) {
        for (const auto& v : values)
            if (v.id == id)
                return v.number;
        return 0.0;
    };
    std::vector<std::pair<double, std::string>> said;
    for (const auto& line : e2e::json_lines(e2e::slurp(scratch / "t.jsonl"))) {
        double t = (line["clock_ms"].get<double>() - 1000) / 1000;
        for (const auto& s : line["sounds"]) {
            std::string sound = s["sound"];
            if (s["result"] != "started" || !callouts.count(sound))
                continue;
            feed.values_at(t, values);
            // The variables' units as `panelhost vars` gives them.
            GpwsInputs in{
                .height = (var(0x49) - var(0x2) / 256) * 3.2804 - 8,
                .vertical_speed = var(0x41) * 0.76884375,
                .speed = var(0x3d),
                .flaps = var(0x149),
                .gear = var(0x14d),
                .gs_received = var(0x2c),
                .gs_deviation = var(0x29),
                .gs_inhibit = 0,
            };
            EXPECT_TRUE(gpws_alert_holds(callouts.at(sound), in))
                << name << ": " << sound << " at " << t << " s: height " << in.height << " ft, "
                << in.vertical_speed << " ft/min, " << in.speed << " kt, flaps " << in.flaps << ", gear "
                << in.gear << ", glide slope " << in.gs_deviation;
            said.emplace_back(t, sound);
        }
    }
    return said;
}

TEST(RecordedFlights, TheTerrainFlightSpeaksEveryCallOutWhereItsEnvelopeHolds) {
    auto said = replay_and_check("50-terrain-gpws");
    std::set<std::string> heard;
    for (const auto& [t, sound] : said)
        heard.insert(sound);
    for (const auto& [sound, alert] : callouts)
        EXPECT_TRUE(heard.count(sound)) << sound << " never spoken";
}

TEST(RecordedFlights, TheOtherFlightsSpeakOnlyWhereAnEnvelopeHolds) {
    // A stabilised approach on the glide path and a normal take-off say
    // nothing at all.
    for (const char* name : {"40-ils-approach", "20-takeoff-climb"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(replay_and_check(name).empty());
    }
}

// Where the recorded aircraft was, feet east and north of the airport, by flight time.
struct Track {
    std::vector<double> t, east, north, heading;
    explicit Track(const std::string& csv) {
        auto source = fl::open_csv(csv);
        const auto& labels = source->labels();
        auto column = [&](const char* p) { return std::size_t(std::find(labels.begin(), labels.end(), p) - labels.begin()); };
        const std::size_t lat = column(fl::prop_latitude), lon = column(fl::prop_longitude),
                          psi = column(fl::prop_heading);
        fl::Sample s;
        while (source->next(s)) {
            double e, n;
            fl::local_feet(s.values.at(lat), s.values.at(lon), &e, &n);
            t.push_back(s.t);
            east.push_back(e);
            north.push_back(n);
            heading.push_back(s.values.at(psi));
        }
    }
    void at(double when, double* e, double* n) const {
        std::size_t i = std::size_t(std::lower_bound(t.begin(), t.end(), when) - t.begin());
        i = std::clamp<std::size_t>(i, 1, t.size() - 1);
        double f = std::clamp((when - t[i - 1]) / (t[i] - t[i - 1]), 0.0, 1.0);
        *e = east[i - 1] + f * (east[i] - east[i - 1]);
        *n = north[i - 1] + f * (north[i] - north[i - 1]);
    }
    // Knots over the ground, from the distance flown in the two seconds round `when`.
    double knots_round(double when) const {
        double e0, n0, e1, n1;
        at(when - 1, &e0, &n0);
        at(when + 1, &e1, &n1);
        return std::hypot(e1 - e0, n1 - n0) / 2 * 0.592484;
    }
    // The track flown in those two seconds, against the heading at `when`: deg right of the nose.
    double track_off_nose(double when) const {
        double e0, n0, e1, n1;
        at(when - 1, &e0, &n0);
        at(when + 1, &e1, &n1);
        std::size_t i = std::size_t(std::lower_bound(t.begin(), t.end(), when) - t.begin());
        double track = std::atan2(e1 - e0, n1 - n0) * 57.29578;
        return fl::angle_difference(track, heading.at(std::min(i, t.size() - 1)));
    }
};

// The navigation display's ground-speed readout (element 13) and track line
// (element 8, turned from the nose) against the speed and track the
// recorded aircraft really made over the ground: a wrong unit anywhere from
// the flight model's column to the readout (ft/s, knots, m/s) is off by a
// third or more, a track in the wrong unit or left at 0 by tens of degrees.
TEST(RecordedFlights, TheNdShowsTheGroundSpeedAndTrackFlown) {
    for (const char* name : {"10-engine-start", "20-takeoff-climb", "30-cruise-turns", "40-ils-approach",
                             "50-terrain-gpws"}) {
        SCOPED_TRACE(name);
        Scratch scratch;
        e2e::write_file(scratch / "s.json", R"({"gauges": ["ND"], "clock_ms": 1000, "frame_ms": 55,
            "steps": [{"frames": )" + std::to_string(frames_of(name)) + "}]}");
        auto csv = (flights / (std::string(name) + ".csv")).string();
        auto r = e2e::panelhost({"run", (scratch / "s.json").string(), "--flight", csv, "--trace",
                                 (scratch / "t.jsonl").string()}, scratch);
        ASSERT_EQ(r.code, 0) << r.err;
        Track track(csv);
        double fastest = 0;
        int checked = 0;
        for (const auto& line : e2e::json_lines(e2e::slurp(scratch / "t.jsonl"))) {
            double t = (line["clock_ms"].get<double>() - 1000) / 1000;
            if (t < 1 || t > track.t.back() - 1 || line["frame"].get<int>() % 20 != 0)
                continue;
            double shown = 0, line_turned = 0;
            for (const auto& e : line["gauges"]["ND"]) {
                if (e["n"] == 13)
                    shown = e["value"].get<double>();
                if (e["n"] == 8)
                    line_turned = e["rotation"].get<double>();
            }
            double flown = track.knots_round(t);
            fastest = std::max(fastest, flown);
            EXPECT_NEAR(shown, flown, 2 + 0.03 * flown) << "at " << t << " s";
            // A track is meaningful once moving.
            if (flown > 30) {
                EXPECT_NEAR(fl::angle_difference(line_turned, track.track_off_nose(t)), 0, 3) << "at " << t << " s";
            }
            ++checked;
        }
        EXPECT_GT(checked, 50);
        // Each flight but the engine start moves: the check saw real speeds.
        if (std::string(name) != "10-engine-start") {
            EXPECT_GT(fastest, 100);
        }
    }
}

// A flight flown by the stand-in JSBSim, which behaves as the script's first line says.
struct ChildCase {
    const char* mode;
    int code;
    const char* message;
};

const ChildCase child_cases[] = {
    {"good", 0, ""},
    {"die", 1, "JSBSim exited with status 3 in the middle of the flight"},
    {"killed", 1, "JSBSim was killed by signal 9"},
    {"malformed", 1, "is malformed: value"},
    {"truncated", 1, "is malformed: expected"},
    {"missing", 2, "position/h-sl-ft (feeds 0x49, 0x4a)"},
    {"refuse", 2, "before sending anything"},
};

// Whether the child has gone within half a minute: on a loaded machine a
// killed process can take seconds to be reaped.
bool process_gone(pid_t pid) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (::kill(pid, 0) != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(LiveFlight, EachWayAChildFailsStopsTheRunCleanly) {
    for (const ChildCase& c : child_cases) {
        SCOPED_TRACE(c.mode);
        Scratch scratch;
        e2e::write_file(scratch / "s.json", R"({"gauges": ["EADI", "GPWS"], "steps": [{"frames": 8}]})");
        e2e::write_file(scratch / "flight.xml", std::string(c.mode) + "\n");
        auto trace = scratch / "t.jsonl";
        auto record = scratch / "f.csv";
        auto r = e2e::panelhost({"run", (scratch / "s.json").string(), "--flight", (scratch / "flight.xml").string(),
                                 "--jsbsim", COCKPIT_SOURCE_DIR "/tests/flight/fixtures/fake_jsbsim.py",
                                 "--trace", trace.string(), "--record-flight", record.string()},
                                scratch);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        pid_t child = std::stoi(e2e::slurp(scratch / "flight.xml.pid"));
        EXPECT_TRUE(process_gone(child)) << "the child " << child << " is still running";
        EXPECT_EQ(fs::exists(trace), c.code == 0);
        EXPECT_EQ(fs::exists(record), c.code == 0);
        for (const auto& f : fs::directory_iterator(scratch.dir))
            EXPECT_EQ(f.path().string().find(".partial"), std::string::npos) << f.path();
    }
}

TEST(LiveFlight, RefusesBeforeStartingWhatCannotRun) {
    Scratch scratch;
    e2e::write_file(scratch / "s.json", R"({"steps": [{"frames": 1}]})");
    e2e::write_file(scratch / "flight.xml", "good\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--flight", (scratch / "flight.xml").string(), "--jsbsim", "/nonexistent/JSBSim"},
         "JSBSim not found (looked at /nonexistent/JSBSim); scripts/setup.sh installs it from the Debian package "
         "flightgear"},
        {{"--flight", (scratch / "nothing.xml").string()}, "nothing.xml: no such flight"},
        {{"--record-flight", (scratch / "f.csv").string()}, "--record-flight needs --flight"},
        // Flown in step with the frames, a script must say its time step.
        {{"--flight", (scratch / "flight.xml").string(), "--closed-loop", "--jsbsim",
          COCKPIT_SOURCE_DIR "/tests/flight/fixtures/fake_jsbsim.py"},
         "flight.xml: its <run> element gives no dt=\"SECONDS\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"run", (scratch / "s.json").string(), "--trace",
                                         (scratch / "t.jsonl").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = e2e::panelhost(args, scratch);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "t.jsonl"));
    }
}

}  // namespace

namespace {

using e2e::Scratch;
namespace fs = std::filesystem;

// A recorded flight plays on a machine without JSBSim: only a script is flown
// by it, so a JSBSim that is not there is no reason to refuse a recording.
TEST(RecordedFlights, PlayWithoutJsbsim) {
    Scratch scratch;
    e2e::write_file(scratch / "s.json", R"({"gauges": ["EADI"], "steps": [{"frames": 4}]})");
    auto r = e2e::panelhost({"run", (scratch / "s.json").string(), "--flight",
                             COCKPIT_SOURCE_DIR "/scenarios/flights/30-cruise-turns.csv", "--jsbsim",
                             "/nonexistent/JSBSim", "--trace", (scratch / "t.jsonl").string()},
                            scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("JSBSim not found"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(scratch / "t.jsonl"));
}

}  // namespace
