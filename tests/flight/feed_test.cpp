// The feed: recorded samples in, the module's variables out, between samples
// by interpolation; what it says about a recording it cannot use; and the
// scenario's own variables left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/host.h"
#include "panelhost/flight/feed.h"
#include "panelhost/flight/flight_run.h"
#include "panelhost/flight/mapping.h"
#include "tests/docs/documented_table.h"

namespace {

namespace fl = panelhost::flight;

// A recording in a file of its own: every feed property, all 0 but those given per row.
struct Recording {
    std::filesystem::path path;
    explicit Recording(const std::vector<std::map<std::string, double>>& rows, const std::string& drop = "",
                       const std::string& raw_line = "") {
        path = std::filesystem::temp_directory_path() /
               ("feed-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv");
        std::ofstream out(path);
        out << "Time";
        for (const auto& p : fl::feed_properties())
            if (p != drop)
                out << "," << p;
        out << "\n";
        for (const auto& row : rows) {
            out << row.at("Time");
            for (const auto& p : fl::feed_properties())
                if (p != drop)
                    out << "," << (row.count(p) ? row.at(p) : 0.0);
            out << "\n";
        }
        out << raw_line;
    }
    ~Recording() { std::filesystem::remove(path); }
};

double value_of(const std::vector<panelhost::VarSetting>& out, u32 id) {
    for (const auto& v : out)
        if (v.id == id)
            return v.number;
    ADD_FAILURE() << "no variable " << id;
    return 0;
}

TEST(Feed, InterpolatesBetweenSamplesAndAnglesTheShortWayRound) {
    Recording rec({{{"Time", 0}, {"position/h-sl-ft", 1000}, {"attitude/psi-deg", 350}, {"velocities/vc-kts", 120}},
                   {{"Time", 1}, {"position/h-sl-ft", 2000}, {"attitude/psi-deg", 10}, {"velocities/vc-kts", 140}}});
    fl::Feed feed(fl::open_csv(rec.path.string()));
    std::vector<panelhost::VarSetting> out;
    feed.values_at(0.25, out);
    EXPECT_NEAR(value_of(out, 0x49), 1250 * 0.3048, 1e-9);   // metres
    EXPECT_NEAR(value_of(out, 0x54), 355, 1e-9);             // through north, not back round
    EXPECT_NEAR(value_of(out, 0x3d), 125, 1e-9);
    feed.values_at(0.75, out);
    EXPECT_NEAR(value_of(out, 0x54), 5, 1e-9);
    EXPECT_FALSE(feed.ended());
    // After the last sample the values hold.
    feed.values_at(5, out);
    EXPECT_TRUE(feed.ended());
    EXPECT_NEAR(value_of(out, 0x4a), 2000, 1e-9);
}

// A paced flight model's datagrams: the first `come` have arrived, the
// rest are still to be sent (reading one would wait for it).
struct PacedSource : fl::SampleSource {
    std::vector<std::string> labels_ = fl::feed_properties();
    std::vector<double> altitudes_ft;   // one sample each 10 ms
    std::size_t given = 0, come = 0;
    const std::vector<std::string>& labels() const override { return labels_; }
    bool next(fl::Sample& s) override {
        if (given >= come)
            ADD_FAILURE() << "waited for sample " << given << ", not sent yet";
        s.t = 0.01 * double(given);
        s.values.assign(labels_.size(), 0.0);
        for (std::size_t i = 0; i < labels_.size(); ++i)
            if (labels_[i] == "position/h-sl-ft")
                s.values[i] = altitudes_ft[given];
        ++given;
        return given <= altitudes_ft.size();
    }
    bool arrived() override { return given < come; }
};

TEST(Feed, NotWaitingItShowsTheNewestSampleThatHasCome) {
    auto source = std::make_unique<PacedSource>();
    PacedSource& paced = *source;
    paced.altitudes_ft = {1000, 1010, 1020, 1030, 1040, 1050};
    paced.come = 3;
    fl::Feed feed(std::move(source));
    std::vector<panelhost::VarSetting> out;
    // The frame's moment is 0.045 s; samples up to 0.02 s have come.
    feed.values_at(0.045, out, false);
    EXPECT_NEAR(value_of(out, 0x49), 1020 * 0.3048, 1e-9);
    EXPECT_NEAR(feed.last_sample_time(), 0.02, 1e-12);
    // The rest come: the next look is between two of them.
    paced.come = 6;
    feed.values_at(0.048, out, false);
    EXPECT_NEAR(value_of(out, 0x49), 1048 * 0.3048, 1e-9);
    EXPECT_FALSE(feed.ended());
}

TEST(Feed, BlankValuesRepeatTheLineAbove) {
    Recording rec({{{"Time", 0}, {"velocities/vc-kts", 120}}}, "",
                  "1" + std::string(fl::feed_properties().size(), ',') + "\n");
    fl::Feed feed(fl::open_csv(rec.path.string()));
    std::vector<panelhost::VarSetting> out;
    feed.values_at(1, out);
    EXPECT_NEAR(value_of(out, 0x3d), 120, 1e-9);
}

struct BadRecording {
    const char* what;
    std::string drop;       // a property left out of the header
    std::string raw_line;   // a line added after one good sample
    int exit_code;
    std::string message;    // a part of the error
};

TEST(Feed, RefusesWhatItCannotUse) {
    const std::size_t n = fl::feed_properties().size();
    const BadRecording cases[] = {
        {"a property missing", "velocities/vc-kts", "", 2, "velocities/vc-kts (feeds 0x3d)"},
        {"the radios' position missing", "position/lat-geod-deg", "", 2,
         "position/lat-geod-deg (the radios' position)"},
        {"a truncated line", "", "1,2,3\n", 1, ":3: expected " + std::to_string(n + 1) + " comma-separated values"},
        {"a word for a number", "", "1" + std::string(n - 1, ',') + ",fast\n", 1,
         ":3: value " + std::to_string(n + 1) + " ('fast') is not a finite number"},
        {"time going back", "", "-1" + std::string(n, ',') + "\n", 1, "time went back"},
    };
    for (const BadRecording& c : cases) {
        SCOPED_TRACE(c.what);
        Recording rec({{{"Time", 0}}}, c.drop, c.raw_line);
        try {
            fl::Feed feed(fl::open_csv(rec.path.string()));
            std::vector<panelhost::VarSetting> out;
            feed.values_at(2, out);
            ADD_FAILURE() << "accepted";
        } catch (const fl::FlightError& e) {
            EXPECT_EQ(e.exit_code, c.exit_code);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Feed, ABlankOnTheFirstSampleIsAnError) {
    Recording rec({}, "", "0" + std::string(fl::feed_properties().size(), ',') + "\n");
    fl::Feed feed(fl::open_csv(rec.path.string()));
    std::vector<panelhost::VarSetting> out;
    try {
        feed.values_at(0, out);
        ADD_FAILURE() << "accepted";
    } catch (const fl::FlightError& e) {
        EXPECT_NE(std::string(e.what()).find("blank on the first sample"), std::string::npos) << e.what();
    }
}

// Each engine's readings, as the engine display takes them: the two engines
// apart (engine 2 runs at other figures than engine 1), each in the module's
// own units, so that a figure drawn is the figure JSBSim flew.
struct EngineReading {
    const char* property;
    double value;   // in JSBSim's unit
    u32 var;
    double expected;   // in the module's
};

TEST(Feed, EachEngineReadsInTheModulesUnits) {
    const EngineReading rows[] = {
        {"korvanel/engine[0]/torque-pct", 50, VAR_TRQ_L, 8192},   // 16384 = 100 %
        {"korvanel/engine[1]/torque-pct", 75, VAR_TRQ_R, 12288},
        {"korvanel/engine[0]/nh-pct", 96.5, VAR_NH_L, 96.5},
        {"korvanel/engine[1]/nh-pct", 71.25, VAR_NH_R, 71.25},
        {"korvanel/engine[0]/nl-pct", 88, VAR_NL_L, 88},
        {"korvanel/engine[1]/nl-pct", 62, VAR_NL_R, 62},
        {"propulsion/engine[0]/itt-c", 700, VAR_ITT_L, 1751.67},   // deg C -> deg R
        {"propulsion/engine[1]/itt-c", 0, VAR_ITT_R, 491.67},
        {"propulsion/engine[0]/fuel-flow-rate-pps", 0.25, VAR_FF_L, 900},   // lb/s -> lb/h
        {"propulsion/engine[1]/fuel-flow-rate-pps", 0.2, VAR_FF_R, 720},
    };
    std::map<std::string, double> sample = {{"Time", 0}};
    for (const auto& r : rows)
        sample[r.property] = r.value;
    Recording rec({sample});
    fl::Feed feed(fl::open_csv(rec.path.string()));
    std::vector<panelhost::VarSetting> out;
    feed.values_at(0, out);
    for (const auto& r : rows)
        EXPECT_NEAR(value_of(out, r.var), r.expected, 1e-6) << r.property;
    // An engine at rest reads nothing, not a unit above it.
    Recording rest({{{"Time", 0}}});
    fl::Feed stopped(fl::open_csv(rest.path.string()));
    stopped.values_at(0, out);
    for (u32 var : {VAR_TRQ_L, VAR_TRQ_R, VAR_NH_L, VAR_NH_R, VAR_FF_L, VAR_FF_R})
        EXPECT_EQ(value_of(out, var), 0) << panelhost::var_id_string(var);
}

// The radios where the flight is: 5 nm out on the localizer, heading 270, on
// the glide slope. The same place as the radios' own tests, so the figures
// are those worked out there by hand: every receiver's reading reaches its
// own variable.
TEST(Feed, TheRadiosReadWhereTheFlightIs) {
    const double east_ft = 5 * 6076.12, altitude_ft = 500 + 0.0524078 * (east_ft + 1000);
    Recording rec({{{"Time", 0},
                    {fl::prop_latitude, 47.0},
                    {fl::prop_longitude, 8.0 + east_ft / 248631.0},
                    {fl::prop_altitude, altitude_ft},
                    {fl::prop_heading, 270}}});
    fl::Feed feed(fl::open_csv(rec.path.string()));
    std::vector<panelhost::VarSetting> out;
    feed.values_at(0, out);
    struct Reading {
        u32 var;
        double expected, within;
    };
    const Reading readings[] = {
        {VAR_NAV_RECEIVED, 1, 0},
        {VAR_COURSE_DEVIATION, 0, 0.1},
        {VAR_GS_RECEIVED, 1, 0},
        {VAR_GS_DEVIATION, 0, 0.5},
        {VAR_DME1, 5.1716, 0.001},          // the ILS's DME, with the glide slope
        {VAR_DME2, 4.4454, 0.001},          // the VOR's, 8 nm out on 060 from the threshold
        {VAR_VOR2_VALID, 1, 0},
        {VAR_VOR2_BEARING, 115.74, 0.02},   // right of the nose
        {VAR_ADF_VALID, 1, 0},
        {VAR_ADF_BEARING, 0, 0.01},         // the NDB at the outer marker, dead ahead
        {VAR_MARKER, 0, 0},
    };
    for (const auto& r : readings)
        EXPECT_NEAR(value_of(out, r.var), r.expected, r.within) << panelhost::var_id_string(r.var);
}

// A flight recorded as it is flown keeps five samples a flight second,
// however often they come: plenty between frames of 55 ms, and a file a
// fraction of the size. Replayed, it flies the same.
TEST(Feed, ARecordingKeepsFiveSamplesASecond) {
    std::vector<std::map<std::string, double>> rows;
    for (int k = 0; k <= 20; ++k)   // 20 samples a second for a second
        rows.push_back({{"Time", k * 0.05}, {"position/h-sl-ft", 1000 + 100 * k * 0.05}});
    Recording flown(rows);
    const auto kept = std::filesystem::path(flown.path).replace_extension(".kept.csv");
    {
        fl::Feed feed(fl::open_csv(flown.path.string()));
        std::FILE* out = std::fopen(kept.string().c_str(), "w");
        ASSERT_NE(out, nullptr);
        feed.record_to(out);
        std::vector<panelhost::VarSetting> values;
        feed.values_at(5, values);
        std::fclose(out);
    }
    std::ifstream in(kept);
    std::vector<double> times;
    std::string line;
    std::getline(in, line);   // the header
    while (std::getline(in, line))
        times.push_back(std::stod(line.substr(0, line.find(','))));
    EXPECT_EQ(times, (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    fl::Feed replayed(fl::open_csv(kept.string()));
    std::vector<panelhost::VarSetting> values;
    replayed.values_at(0.5, values);
    EXPECT_NEAR(value_of(values, 0x4a), 1050, 1e-6);   // feet, between the samples kept
    std::filesystem::remove(kept);
}

TEST(Feed, TheScenarioKeepsTheVariablesItSets) {
    Recording rec({{{"Time", 0}, {"velocities/vc-kts", 120}, {"position/h-sl-ft", 1000}},
                   {{"Time", 10}, {"velocities/vc-kts", 220}, {"position/h-sl-ft", 3000}}});
    panelhost::Scenario s = panelhost::parse_scenario(
        R"({"frame_ms": 1000, "vars": {"0x4b": 990},
            "steps": [{"frames": 2}, {"vars": {"0x3d": 50}}, {"frames": 2}]})",
        "test.json");
    fl::FlightRun run({.file = rec.path.string()}, s);
    run.start();
    panelhost::Variables vars;
    run.apply(vars, 1000);   // before the step: the flight's speed
    EXPECT_NEAR(vars.value(0x3d), 130, 1e-9);
    EXPECT_EQ(vars.value(0x4b), 0);   // the scenario's from the start: untouched
    vars.set_number(0x3d, 50);        // the step, as the runner plays it
    run.apply(vars, 2000);
    EXPECT_EQ(vars.value(0x3d), 50);
    EXPECT_NEAR(vars.value(0x4a), 1400, 1e-9);   // the rest still flies
}

}  // namespace

namespace {

// The mapping table of docs/flights.md is the contract users read: it must
// name the same variables, from the same properties, in the same order as the
// table the feed runs on (panelhost/flight/mapping.cpp).
TEST(Mapping, TheDocumentedTableIsTheFeedsTable) {
    std::vector<std::pair<std::string, std::string>> documented;
    for (const auto& cells : docs::documented_table("docs/flights.md", "| Variable | From | How | Note |"))
        documented.emplace_back(cells.at(0), cells.at(1));
    ASSERT_FALSE(documented.empty()) << "docs/flights.md: no table headed | Variable | From | How | Note |";
    std::vector<std::pair<std::string, std::string>> code;
    for (const auto& r : fl::mapping()) {
        std::string from = r.property;
        if (from.empty())
            from = r.rule == fl::Rule::TimeOfDay ? "flight time" : "—";
        code.emplace_back(panelhost::var_id_string(r.var), from);
    }
    EXPECT_EQ(documented, code);
}

}  // namespace

namespace {

namespace fl = panelhost::flight;

// Between two samples the headings, the track, the bank and the courses go
// the short way round (359 to 1 through north); pitch, sideslip and the
// position do not, though their names end in degrees too.
TEST(Mapping, OnlyTheAnglesGoTheShortWayRound) {
    const std::pair<const char*, bool> rows[] = {
        {"attitude/psi-deg", true},     {"korvanel/track-deg", true},   {"attitude/phi-deg", true},
        {"ap/nav-course-deg", true},    {"ap/heading-target-deg", true}, {"attitude/theta-deg", false},
        {"aero/beta-deg", false},       {"ap/bank-target-deg", false},  {"position/lat-geod-deg", false},
        {"position/long-gc-deg", false}, {"velocities/vc-kts", false},
    };
    for (const auto& [property, angle] : rows)
        EXPECT_EQ(fl::is_angle_property(property), angle) << property;
}

}  // namespace
