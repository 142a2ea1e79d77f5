// `panelhost run`: scenarios in, traces out, as docs/scenarios.md and docs/trace.md document them.
#include <regex>
#include <set>

#include "tests/e2e/e2e_util.h"

namespace {

using e2e::Scratch;
using nlohmann::ordered_json;

const std::set<std::string> kinds = {"static", "needle", "string", "slider", "icon", "moving", "sprite"};

// The fields each element kind carries in the trace.
std::vector<std::string> element_keys(const std::string& kind) {
    std::vector<std::string> k = {"n", "kind", "shown"};
    if (kind == "needle" || kind == "icon")
        k.push_back("value");
    else if (kind == "string")
        k.insert(k.end(), {"text", "color", "value"});
    else if (kind == "slider" || kind == "moving")
        k.insert(k.end(), {"x", "y"});
    else if (kind == "sprite")
        k.insert(k.end(), {"x", "y", "rotation"});
    return k;
}

bool is_number(const ordered_json& j) {
    return j.is_number() || j == "NaN" || j == "Infinity" || j == "-Infinity";
}

void expect_events_shape(const ordered_json& line) {
    ASSERT_TRUE(line["key_events"].is_array());
    for (const auto& k : line["key_events"]) {
        EXPECT_EQ(e2e::keys(k), (std::vector<std::string>{"id", "value"}));
        EXPECT_TRUE(std::regex_match(k["id"].get<std::string>(), std::regex("0x[0-9a-f]+")));
        EXPECT_TRUE(k["value"].is_number_unsigned());
    }
    ASSERT_TRUE(line["sounds"].is_array());
    for (const auto& s : line["sounds"])
        EXPECT_EQ(e2e::keys(s), (std::vector<std::string>{"sound", "volume", "loop", "result"}));
}

void expect_frame_shape(const ordered_json& line, const std::vector<std::string>& gauges) {
    EXPECT_EQ(e2e::keys(line), (std::vector<std::string>{"frame", "clock_ms", "gauges", "key_events", "sounds"}));
    EXPECT_EQ(e2e::keys(line["gauges"]), gauges);
    for (const auto& [name, elements] : line["gauges"].items()) {
        ASSERT_TRUE(elements.is_array()) << name;
        for (std::size_t n = 0; n < elements.size(); ++n) {
            const auto& e = elements[n];
            EXPECT_EQ(e["n"], n) << name;
            std::string kind = e["kind"];
            ASSERT_TRUE(kinds.count(kind)) << name << " element " << n << ": " << kind;
            EXPECT_EQ(e2e::keys(e), element_keys(kind)) << name << " element " << n;
            EXPECT_TRUE(e["shown"].is_boolean());
            for (const char* f : {"value", "x", "y", "rotation"}) {
                if (e.contains(f)) {
                    EXPECT_TRUE(is_number(e[f])) << name << " element " << n << " " << f;
                }
            }
            if (kind == "string") {
                EXPECT_TRUE(e["text"].is_string());
                EXPECT_TRUE(std::regex_match(e["color"].get<std::string>(), std::regex("0x[0-9A-F]{8}")));
            }
        }
    }
    expect_events_shape(line);
}

struct ScenarioRun {
    e2e::Result result;
    std::vector<ordered_json> lines;
};

ScenarioRun run_scenario(const Scratch& s, const std::string& scenario, std::vector<std::string> extra = {}) {
    e2e::write_file(s / "scenario.json", scenario);
    std::vector<std::string> args = {"run", (s / "scenario.json").string(), "--trace", (s / "trace.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ScenarioRun r;
    r.result = e2e::panelhost(args, s);
    if (r.result.code == 0)
        r.lines = e2e::json_lines(e2e::slurp(s / "trace.jsonl"));
    return r;
}

TEST(PanelhostRun, TraceHasTheDocumentedShape) {
    Scratch s;
    auto r = run_scenario(s, R"({
      "gauges": ["GPWS", "EADI", "AP1"],
      "clock_ms": 1000,
      "frame_ms": 50,
      "host_window": "FS98MAIN",
      "vars": {"0x49": 152.4, "0x2e": {"bits": 128}, "0x2f": {"text": "IKLO"}, "0x41": "-Infinity"},
      "steps": [
        {"frames": 2},
        {"vars": {"0x41": -1300, "0x18": {"bits": "0x1090"}}},
        {"click": {"gauge": "GPWS", "area": 0}},
        {"click": {"gauge": "GPWS", "area": 1, "x": 10, "y": 3}},
        {"hold": {"gauge": "AP1", "area": 0, "repeats": 3}},
        {"wait_ms": 1000},
        {"frames": 1}
      ]
    })");
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    ASSERT_EQ(r.lines.size(), 6u);
    std::vector<std::string> gauges = {"GPWS", "EADI", "AP1"};
    // Frames: the first at clock_ms, then frame_ms apart; wait_ms moves the clock on.
    struct FrameLine {
        std::size_t line;
        unsigned frame;
        unsigned clock;
    } frames[] = {{0, 1, 1000}, {1, 2, 1050}, {5, 3, 2100}};
    for (const auto& f : frames) {
        const auto& line = r.lines[f.line];
        expect_frame_shape(line, gauges);
        EXPECT_EQ(line["frame"], f.frame);
        EXPECT_EQ(line["clock_ms"], f.clock);
    }
    EXPECT_EQ(r.lines[2]["click"], (ordered_json{{"gauge", "GPWS"}, {"area", 0}}));
    EXPECT_EQ(r.lines[3]["click"], (ordered_json{{"gauge", "GPWS"}, {"area", 1}, {"x", 10}, {"y", 3}}));
    EXPECT_EQ(r.lines[4]["hold"], (ordered_json{{"gauge", "AP1"}, {"area", 0}, {"repeats", 3}}));
    for (std::size_t i : {2u, 3u, 4u}) {
        EXPECT_EQ(e2e::keys(r.lines[i]).size(), 3u);
        expect_events_shape(r.lines[i]);
    }
    EXPECT_NE(r.result.err.find("trace.jsonl"), std::string::npos) << "says where the trace is";
}

TEST(PanelhostRun, AllGaugesInLinkageOrderByDefault) {
    Scratch s;
    auto r = run_scenario(s, R"({"steps": [{"frames": 2}]})");
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    ASSERT_EQ(r.lines.size(), 2u);
    // Linkage order, as the reviewed gauge listing has it.
    std::vector<std::string> linkage_order = e2e::golden_gauge_names();
    expect_frame_shape(r.lines[0], linkage_order);
    EXPECT_EQ(r.lines[0]["clock_ms"], 0);
    EXPECT_EQ(r.lines[1]["clock_ms"], 55);   // the default frame time
}

TEST(PanelhostRun, TheClockWrapsPast32Bits) {
    Scratch s;
    auto r = run_scenario(s, R"({"gauges": ["GPWS", "EADI"], "clock_ms": 4294967000, "frame_ms": 100,
                                 "steps": [{"frames": 4}, {"click": {"gauge": "GPWS", "area": 0}}, {"frames": 2}]})",
                          {"--audio", (s / "audio.wav").string()});
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    std::vector<unsigned> clocks;
    for (const auto& l : r.lines)
        if (l.contains("frame"))
            clocks.push_back(l["clock_ms"]);
    EXPECT_EQ(clocks, (std::vector<unsigned>{4294967000u, 4294967100u, 4294967200u, 4u, 104u, 204u}));
    // The recording covers the six frames across the wrap.
    std::string wav = e2e::slurp(s / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    EXPECT_TRUE(std::filesystem::is_empty(s.dir) == false);
    for (const auto& entry : std::filesystem::directory_iterator(s.dir))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// The call-outs come from the simulator folder: the build's by default,
// another with --sim-root.
TEST(PanelhostRun, SimRootChoosesWhereTheCallOutsAreFound) {
    Scratch s;
    std::filesystem::create_directories(s / "empty-sim");
    const std::string sink_rate = R"({"gauges": ["EADI", "GPWS"], "vars": {"0x49": 300.0, "0x41": -9000, "0x3d": 200},
                                      "steps": [{"frames": 3}]})";
    auto started = [](const ScenarioRun& r) {
        int n = 0;
        for (const auto& l : r.lines)
            for (const auto& snd : l["sounds"])
                n += snd["result"] == "started";
        return n;
    };
    auto built = run_scenario(s, sink_rate);
    ASSERT_EQ(built.result.code, 0) << built.result.err;
    EXPECT_GT(started(built), 0) << "the build's call-outs play";
    auto empty = run_scenario(s, sink_rate, {"--sim-root", (s / "empty-sim").string()});
    ASSERT_EQ(empty.result.code, 0) << empty.result.err;
    EXPECT_EQ(started(empty), 0) << "no call-out files, nothing plays";
    EXPECT_NE(empty.result.err.find("holds no gauges/KORVANEL/"), std::string::npos)
        << "a folder without call-outs is named: " << empty.result.err;

    // A folder that is not there runs nothing and says which it is.
    auto missing = run_scenario(s, sink_rate, {"--sim-root", (s / "no-such-sim").string()});
    EXPECT_EQ(missing.result.code, 2);
    EXPECT_NE(missing.result.err.find("no-such-sim: no such folder"), std::string::npos) << missing.result.err;
    EXPECT_TRUE(missing.lines.empty());
}

// A key step is traced as a line of its own, between the frames around it,
// its value as the 32 bits sent: a nose-down yoke (negative) in two's
// complement, as the module's own events are traced.
TEST(PanelhostRun, AKeyStepIsTracedAsSent) {
    Scratch s;
    auto r = run_scenario(s, R"({"gauges": ["GS2"], "steps": [{"frames": 1},
        {"key": {"id": "0x7f000001", "value": -3000}}, {"key": {"id": "0x1011c", "value": 16383}}, {"frames": 1}]})");
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[1].dump(), R"({"key":{"id":"0x7f000001","value":4294964296},"key_events":[{"id":"0x7f000001","value":4294964296}],"sounds":[]})");
    EXPECT_EQ(r.lines[2]["key_events"][0]["value"], 16383);
    EXPECT_EQ(r.lines[3]["frame"], 2);
}

TEST(PanelhostRun, TraceGoesToStandardOutputWithoutTraceOption) {
    Scratch s;
    e2e::write_file(s / "scenario.json", R"({"gauges": ["GS2"], "steps": [{"frames": 3}]})");
    auto r = e2e::panelhost({"run", (s / "scenario.json").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = e2e::json_lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    expect_frame_shape(lines[2], {"GS2"});
    // Nothing but the trace, piped on: nothing written to say where, and
    // nothing said.
    EXPECT_EQ(r.err, "");
}

// On a terminal the trace is not poured out: the run says how many lines it
// held back and how to have them.
TEST(PanelhostRun, OnATerminalTheTraceIsCountedNotShown) {
    Scratch s;
    e2e::write_file(s / "scenario.json", R"({"gauges": ["GS2"], "steps": [{"frames": 3}]})");
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "--trace -" : "no --trace");
        std::vector<std::string> args = {"run", (s / "scenario.json").string()};
        if (asked)
            args.insert(args.end(), {"--trace", "-"});
        auto r = e2e::panelhost_on_terminal(args, s);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.find("{\"frame\""), asked ? 0u : std::string::npos) << r.out.substr(0, 200);
        if (asked) {
            EXPECT_NE(r.err.find("trace: standard output"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("3 frame(s), 0 click(s)"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("trace: 3 line(s) not shown, standard output being a terminal; write them with "
                                 "--trace FILE, or see them here with --trace -"),
                      std::string::npos)
                << r.err;
        }
    }
}

TEST(PanelhostRun, BadScenariosNameTheFileAndThePlaceAndRunNothing) {
    struct Case {
        const char* what;
        std::string scenario;
        std::vector<std::string> message;   // parts the error must hold
    } cases[] = {
        {"bad JSON", "{\"steps\": [\n  {\"frames\": 1},\n  {\"frames\" 2}\n]}", {"scenario.json:3:", "not valid JSON"}},
        {"not an object", "[1, 2]", {"top level", "JSON object"}},
        {"no steps", R"({"gauges": ["GPWS"]})", {"\"steps\""}},
        {"unknown field", R"({"step": []})", {"unknown field 'step'"}},
        {"unknown gauge", R"({"gauges": ["GPWS", "NOPE"], "steps": []})", {"gauges[1]", "unknown gauge 'NOPE'"}},
        {"empty gauge list", R"({"gauges": [], "steps": []})", {"gauges", "leave \"gauges\" out"}},
        {"gauge twice", R"({"gauges": ["GPWS", "GPWS"], "steps": []})", {"gauges[1]", "twice"}},
        {"unknown step", R"({"steps": [{"frames": 1}, {"jump": 3}]})", {"steps[1]", "unknown step 'jump'"}},
        {"two kinds in a step", R"({"steps": [{"frames": 1, "wait_ms": 3}]})", {"steps[0]", "exactly one"}},
        {"bad frame count", R"({"steps": [{"frames": -1}]})", {"steps[0] (frames)", "out of range"}},
        {"frame count past 64 bits' signed range", R"({"steps": [{"frames": 18446744073709551615}]})",
         {"steps[0] (frames)", "18446744073709551615 is out of range"}},
        {"bad variable id", R"({"vars": {"49": 1}, "steps": []})", {"vars.49", "not a variable id", "0x49"}},
        {"variable id 0", R"({"steps": [{"vars": {"0x0": 1}}]})", {"steps[0] (vars).0x0", "not a variable"}},
        {"bad variable value", R"({"steps": [{"frames": 1}, {"vars": {"0x49": "high"}}]})",
         {"steps[1] (vars).0x49", "expected a number"}},
        {"bits out of range", R"({"vars": {"0x2e": {"bits": 4294967296}}, "steps": []})", {"vars.0x2e", "out of range"}},
        {"text not a text", R"({"vars": {"0x2f": {"text": 5}}, "steps": []})", {"vars.0x2f", "text"}},
        {"click on a missing area", R"({"steps": [{"frames": 1}, {"click": {"gauge": "GPWS", "area": 7}}]})",
         {"steps[1] (click)", "no area 7"}},
        {"click on a gauge without areas", R"({"steps": [{"click": {"gauge": "GS3", "area": 0}}]})",
         {"steps[0] (click)", "no mouse areas"}},
        {"click on a gauge not installed", R"({"gauges": ["EADI"], "steps": [{"click": {"gauge": "GPWS", "area": 0}}]})",
         {"steps[0] (click)", "not installed"}},
        {"click on an unknown gauge", R"({"steps": [{"click": {"gauge": "FMS", "area": 0}}]})",
         {"steps[0] (click)", "unknown gauge 'FMS'"}},
        {"point outside the area", R"({"steps": [{"click": {"gauge": "GPWS", "area": 0, "x": 40}}]})",
         {"steps[0] (click)", "outside area 0"}},
        {"hold without repeats", R"({"steps": [{"hold": {"gauge": "GPWS", "area": 0}}]})",
         {"steps[0] (hold)", "repeats"}},
        {"hold of zero repeats", R"({"steps": [{"hold": {"gauge": "GPWS", "area": 0, "repeats": 0}}]})",
         {"steps[0] (hold).repeats", "out of range"}},
        {"unknown host window", R"({"host_window": "FS2004", "steps": []})", {"host_window", "FS98MAIN"}},
        {"key without an id", R"({"steps": [{"key": {"value": 1}}]})", {"steps[0] (key)", "needs \"id\""}},
        {"key id not hexadecimal", R"({"steps": [{"key": {"id": "65536", "value": 1}}]})",
         {"steps[0] (key).id", "hexadecimal"}},
        {"key value past 32 bits", R"({"steps": [{"key": {"id": "0x7f000001", "value": 4294967296}}]})",
         {"steps[0] (key).value", "out of range"}},
        {"key value below a signed 32-bit one", R"({"steps": [{"key": {"id": "0x7f000001", "value": -2147483649}}]})",
         {"steps[0] (key).value", "out of range"}},
        {"key with another field", R"({"steps": [{"key": {"id": "0x1", "value": 1, "gauge": "PWR"}}]})",
         {"steps[0] (key)", "unknown field 'gauge'"}},
    };
    for (const auto& c : cases) {
        Scratch s;
        // An earlier trace stays as it was: nothing runs, nothing is written.
        e2e::write_file(s / "trace.jsonl", "earlier\n");
        auto r = run_scenario(s, c.scenario);
        EXPECT_EQ(r.result.code, 2) << c.what << "\n" << r.result.err;
        EXPECT_NE(r.result.err.find("scenario.json"), std::string::npos) << c.what << ": " << r.result.err;
        for (const auto& part : c.message)
            EXPECT_NE(r.result.err.find(part), std::string::npos) << c.what << ": '" << part << "' in " << r.result.err;
        EXPECT_EQ(e2e::slurp(s / "trace.jsonl"), "earlier\n") << c.what;
    }
}

TEST(PanelhostRun, CommandLineErrors) {
    Scratch s;
    e2e::write_file(s / "ok.json", R"({"steps": [{"frames": 1}]})");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"run"}, "no scenario"},
        {{"run", (s / "missing.json").string()}, "cannot read the scenario file"},
        {{"run", (s / "ok.json").string(), "--trace"}, "--trace needs a value"},
        {{"run", (s / "ok.json").string(), "--fast"}, "unknown option '--fast'"},
        {{"run", (s / "ok.json").string(), (s / "ok.json").string()}, "one scenario at a time"},
        {{"run", (s / "ok.json").string(), "--trace", (s / "no-such-dir" / "t.jsonl").string()}, "cannot write"},
        {{"run", (s / "ok.json").string(), "--trace", (s / "ok.json").string()}, "would overwrite the scenario"},
        {{"run", (s / "ok.json").string(), "--trace", (s / "x").string(), "--audio", (s / "x").string()},
         "name the same file"},
        // The scenario and the flight in each other's place: said before JSBSim is asked.
        {{"run", "flight.xml", "--flight", (s / "ok.json").string()},
         "the scenario and the flight are swapped: the scenario comes first, the flight after --flight: panelhost run "},
        {{"run", "flight.csv"}, "flight.csv is a flight (a JSBSim script .xml or a recorded flight .csv), not a scenario"},
        {{"run", (s / "ok.json").string(), "--flight", "other.json"}, "--flight other.json: a scenario (.json), not a flight"},
        {{"serve", "flight.xml"}, "flight.xml is a flight"},
    };
    for (const auto& c : cases) {
        auto r = e2e::panelhost(c.args, s);
        EXPECT_NE(r.code, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// The scenarios shipped with the source run as they are: the demo and the
// examples docs/scenarios.md points to.
TEST(ShippedScenarios, RunCleanly) {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"scenarios/demo", "scenarios/examples"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(COCKPIT_SOURCE_DIR) / dir)) {
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        Scratch s;
        auto r = e2e::panelhost({"run", f.string(), "--trace", (s / "trace.jsonl").string()}, s);
        EXPECT_EQ(r.code, 0) << f << "\n" << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << f << "\n" << r.err;
        if (r.code == 0) {
            EXPECT_FALSE(e2e::json_lines(e2e::slurp(s / "trace.jsonl")).empty()) << f;
        }
    }
}

}  // namespace

namespace {

// The example of docs/scenarios.md is a working scenario, and it plays what
// its description says: SINK RATE, and no other call-out.
TEST(ShippedScenarios, TheDocumentedExamplePlaysSinkRate) {
    std::string page = e2e::slurp(std::filesystem::path(COCKPIT_SOURCE_DIR) / "docs" / "scenarios.md");
    auto start = page.find("```json\n");
    ASSERT_NE(start, std::string::npos) << "docs/scenarios.md has no ```json example";
    start += 8;
    auto end = page.find("```", start);
    std::string example = page.substr(start, end - start);
    ASSERT_NE(example.find("\"GPWS sink rate"), std::string::npos) << example;
    Scratch s;
    e2e::write_file(s / "example.json", example);
    auto r = e2e::panelhost({"run", (s / "example.json").string(), "--trace", (s / "trace.jsonl").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> started;
    std::set<std::string> asked;
    for (const auto& line : e2e::json_lines(e2e::slurp(s / "trace.jsonl"))) {
        if (!line.contains("sounds"))
            continue;
        for (const auto& sound : line["sounds"]) {
            asked.insert(sound["sound"].get<std::string>());
            if (sound["result"] == "started")
                started.insert(sound["sound"].get<std::string>());
        }
    }
    EXPECT_EQ(asked, std::set<std::string>{"sink_rate"});
    EXPECT_EQ(started, std::set<std::string>{"sink_rate"});
}

}  // namespace
