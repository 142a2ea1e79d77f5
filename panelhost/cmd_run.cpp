// panelhost run: flies a scenario on the virtual clock and writes its trace
// (and, with --audio, what the sound device played).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/core/system.h"
#include "panelhost/core/udp_input.h"
#include "panelhost/flight/flight_run.h"
#include "panelhost/opening.h"
#if COCKPIT_DRAWING
#include "panelhost/render/render.h"
#endif

namespace {

struct RunOptions {
    std::string scenario;
    std::string trace;   // empty: standard output
    std::optional<std::string> trace_gauges;   // comma-separated; none: every gauge installed
    std::string module = panelhost::default_module_path();
    std::string audio;
    std::string sim_root = panelhost::sys::default_sim_root();
    bool realtime = false;   // frames paced to the real clock
    std::string frames;   // folder for a PNG per frame, empty: none
    bool panel = false;   // the whole cockpit per frame rather than each gauge
    unsigned long long every = 1;   // with --frames or --preview: draw every Nth frame and the changes
    std::string preview;  // an animated PNG of the cockpit, empty: none
    panelhost::flight::FlightOptions flight{.root = COCKPIT_FLIGHT_ROOT};
    std::string record_flight;   // the flight's samples as CSV, empty: none
    std::string input;           // a switch interface's lines: udp:PORT
    std::vector<std::string> input_from;
    panelhost::UdpPlace input_at;   // read from --input
};

// The command's options, one entry each: add a line here to add an option.
std::vector<panelhost::Option> options(RunOptions& o) {
    return {
        {"--trace", "FILE", "write the trace (JSON Lines) to FILE instead of standard output (- : standard\n"
                            "                  output even when it is a terminal, where it is otherwise not shown)",
         [&o](const char* v) { o.trace = v; }},
        {"--trace-gauges", "G,G,...", "the frames' trace lines hold these gauges' elements alone (key events and\n"
                                      "                  sounds all the same): a smaller trace of a long flight",
         [&o](const char* v) { o.trace_gauges = v; }},
        panelhost::module_option(o.module),
        panelhost::fpu_precision_option(),
        {"--audio", "FILE", "write everything the sound device played to FILE (16-bit PCM WAV)",
         [&o](const char* v) { o.audio = v; }},
        panelhost::sim_root_option(o.sim_root),
        {"--realtime", nullptr, "pace the frames to the real clock (the module's clock still reads the\n"
                                "                  scenario's), so that what the sound device plays can be heard",
         [&o](const char*) { o.realtime = true; }},
        {"--flight", "FILE", "fly a flight under the scenario: a JSBSim script (.xml), run live as a child,\n"
                             "                  a recorded flight (.csv) replayed, or udp:PORT (udp:ADDRESS:PORT):\n"
                             "                  FlightGear's stream (resources/flightgear/korvanel.xml); its\n"
                             "                  variables are set before each frame (docs/flights.md)",
         [&o](const char* v) { o.flight.file = v; }},
        panelhost::jsbsim_option(o.flight.jsbsim),
        panelhost::flight_root_option(o.flight.root),
        panelhost::input_option(o.input),
        panelhost::input_from_option(o.input_from),
        {"--closed-loop", nullptr, "with --flight SCRIPT: the cockpit flies the aircraft: its key events become\n"
                                   "                  commands to JSBSim, held and flown in step with the frames\n"
                                   "                  (with --realtime: paced to the real clock); the script's\n"
                                   "                  <run> gives its dt (docs/closed-loop.md)",
         [&o](const char*) { o.flight.closed_loop = true; }},
        {"--record-flight", "FILE", "with --flight: write the flight as CSV, five samples a second (a recording\n"
                                   "                  to replay)",
         [&o](const char* v) { o.record_flight = v; }},
#if COCKPIT_DRAWING
        {"--frames", "DIR", "draw every frame as PNG files in DIR: GAUGE-000001.png for each gauge",
         [&o](const char* v) { o.frames = v; }},
        {"--panel", nullptr, "with --frames, draw the whole cockpit instead: panel-000001.png",
         [&o](const char*) { o.panel = true; }},
        {"--preview", "FILE", "an animated PNG of the whole cockpit at half size, of the frames drawn",
         [&o](const char* v) { o.preview = v; }},
        panelhost::number_option("--every", "N",
                                 "with --frames or --preview, draw only the first and the last frame,\n"
                                 "every Nth frame, and each frame in which a lamp, flag, switch\n"
                                 "or readout colour changed or an element was shown or hidden\n"
                                 "(default 1: every frame)",
                                 "a whole number of frames", 1, 100000, o.every),
#endif
    };
}

std::string usage(const std::vector<panelhost::Option>& list) {
    std::string u =
        "usage: panelhost run SCENARIO.json [options]\n\n"
        "Loads the module as the simulator does, sets up the host window and the\n"
        "scenario's variables, starts the module, installs the gauges and plays the\n"
        "scenario's steps (frames, vars, click, hold, wait_ms) on a virtual clock.\n"
        "Writes one trace line per frame and per click or hold. docs/scenarios.md\n"
        "describes the scenario, docs/trace.md the trace. The whole scenario is\n"
        "checked before anything runs.\n\noptions:\n";
    u += panelhost::describe_options(list);
    u += "\nExit status: 0 when the scenario ran; 2 for a bad command line, scenario,\n"
         "module or flight (nothing runs: no JSBSim, a script it refuses, a recording\n"
         "or output that lacks a property); 1 when running or writing the outputs\n"
         "failed (also: the flight model died or sent a malformed datagram).\n";
    return u;
}

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "panelhost run: %s\n", message.c_str());
    return code;
}

// The trace as JSON Lines into a file or standard output. A trace is
// megabytes of JSON: on a terminal it is only counted, unless asked for
// with --trace -.
struct TraceLines : panelhost::TraceOutput {
    panelhost::OutputFile file;
    bool held_back = false;
    std::uint64_t lines = 0;
    TraceLines()
        : TraceOutput([this](const std::string& line) {
              ++lines;
              if (held_back)
                  return;
              file.write(line);
              file.write("\n", 1);
          }) {}
};

// Long runs say how far they are, on a terminal.
struct Progress : panelhost::Output {
    std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
    bool shown = false;
    void frame(const panelhost::FrameResult& f, const std::string&) override {
        if ((f.frame & 255) != 0)
            return;
        auto now = std::chrono::steady_clock::now();
        if (now - last_report > std::chrono::seconds(2)) {
            last_report = now;
            shown = true;
            std::fprintf(stderr, "panelhost run: frame %u, clock %u ms\r", f.frame, f.clock_ms);
        }
    }
};

// What the sound device played from the session's start to its end, written
// before the end routine releases the sounds.
struct Audio : panelhost::Output {
    panelhost::OutputFile file;
    std::string error;
    void end(const panelhost::Session& s) override {
        if (!panelhost::sys::write_audio(file, s.start_ms(), s.clock(), &error) && error.empty())
            error = file.path() + ": cannot write the recording";
    }
};

// What the command line asks that cannot be, said before anything is read.
std::string refused(RunOptions& opt, std::vector<std::string>& trace_gauges) {
    if (std::string why = panelhost::flight::misplaced_files("run", opt.scenario, opt.flight.file); !why.empty())
        return why;
    if (opt.panel && opt.frames.empty())
        return "--panel draws the whole cockpit into the --frames folder; add --frames DIR (--preview is always the "
               "whole cockpit); see 'panelhost run --help'";
    if (opt.flight.closed_loop && opt.flight.file.empty())
        return "--closed-loop needs --flight SCRIPT.xml; see 'panelhost run --help'";
    if (!opt.record_flight.empty() && opt.flight.file.empty())
        return "--record-flight needs --flight; see 'panelhost run --help'";
    if (!opt.input_from.empty() && opt.input.empty())
        return "--input-from names who may send to --input; add --input udp:PORT";
    // Switches are worked by hands on the real clock: on the virtual clock
    // the scenario would be over before the first line came.
    if (!opt.input.empty() && !opt.realtime)
        return "--input takes a switch interface's lines as they come, on the real clock: add --realtime";
    if (!opt.input.empty())
        if (std::string why = panelhost::read_udp_input(opt.input, opt.input_from, opt.input_at); !why.empty())
            return why;
    // No output may replace an input or another output.
    std::string clash = panelhost::output_clash({{"the scenario", opt.scenario}, {"--flight", opt.flight.file}},
                                                {{"--trace", opt.trace.empty() ? "-" : opt.trace},
                                                 {"--audio", opt.audio},
                                                 {"--preview", opt.preview},
                                                 {"--record-flight", opt.record_flight}});
    if (!clash.empty())
        return clash;
    if (opt.trace_gauges)
        if (std::string error = panelhost::gauge_names("--trace-gauges", *opt.trace_gauges, trace_gauges); !error.empty())
            return error;
    if (!opt.audio.empty() && !panelhost::sys::can_record_audio())
        return opt.audio + ": this panelhost plays the call-outs through the system's sound device and cannot record "
                           "them; record the device's output instead, or run panelhost on Linux";
    return "";
}

// What the scenario, once read, cannot be asked for.
std::string refused(const RunOptions& opt, const panelhost::Scenario& scenario,
                    const std::vector<std::string>& trace_gauges) {
    if (!opt.audio.empty() && panelhost::scenario_span_ms(scenario) > 0xFFFFFFFFull)
        return opt.scenario + ": the scenario covers " + std::to_string(panelhost::scenario_span_ms(scenario)) +
               " ms, more than the 32-bit clock holds; --audio cannot record it";
    for (const std::string& g : trace_gauges)
        if (std::find(scenario.gauges.begin(), scenario.gauges.end(), g) == scenario.gauges.end()) {
            std::string installed;
            for (const std::string& i : scenario.gauges)
                installed += (installed.empty() ? "" : ",") + i;
            return "--trace-gauges: '" + g + "' is not a gauge " + opt.scenario + " installs; its gauges: " + installed;
        }
    return "";
}

// The inputs and outputs a run plugs into its session, as the options ask:
// the flight following the clock; the trace, the pictures, the progress on
// a terminal and the audio taking what it does.
struct Plugged {
    TraceLines trace;
    Audio audio;
    Progress progress;
    panelhost::OutputFile flight_record;
    std::unique_ptr<panelhost::flight::FlightInput> flight;
    std::unique_ptr<panelhost::UdpInput> switches;   // --input
    bool input_refused = false;   // its address or port cannot be used: a bad command line
#if COCKPIT_DRAWING
    std::unique_ptr<panelhost::render::FrameWriter> pictures;
#endif
    unsigned pictures_written() const {
#if COCKPIT_DRAWING
        return pictures ? pictures->written() : 0;
#else
        return 0;
#endif
    }

    // Opens the outputs, starts the flight (last, when nothing else can
    // refuse the run) and starts the module. False with *error naming why.
    bool plug(const RunOptions& opt, panelhost::Opened& open, panelhost::Session& session, std::string* error) {
        panelhost::Host& host = *open.host;
        session.trace_only(open.trace_gauges);
        trace.held_back = opt.trace.empty() && panelhost::sys::stdout_is_terminal();
        if (!trace.held_back && !trace.file.open(opt.trace.empty() ? "-" : opt.trace, error))
            return false;
        session.add_output(&trace);
        if (!opt.audio.empty() && !audio.file.open(opt.audio, error))
            return false;
        if (opt.realtime)
            session.set_pacer(panelhost::real_clock_pacer());
        if (open.flight) {
            open.flight->start();
            if (!opt.record_flight.empty()) {
                if (!flight_record.open(opt.record_flight, error))
                    return false;
                open.flight->record_to(flight_record.stream());
            }
            flight = std::make_unique<panelhost::flight::FlightInput>(*open.flight, host, opt.flight.closed_loop);
            session.add_input(flight.get());
        }
        panelhost::prepare_scenario(host, open.scenario);
        if (!opt.input.empty()) {
            switches = std::make_unique<panelhost::UdpInput>(host, "run");
            // Opened once the gauges are installed: its lines are checked against them.
            if (std::string why = switches->open(opt.input_at, opt.input_from); !why.empty())
                return input_refused = true, *error = why, false;
            session.add_input(switches.get());
            std::fprintf(stderr, "panelhost run: switch lines are taken on udp %s\n", switches->where().c_str());
        }
#if COCKPIT_DRAWING
        if (!opt.frames.empty() || !opt.preview.empty()) {
            pictures = std::make_unique<panelhost::render::FrameWriter>(
                host, panelhost::render::FrameOptions{opt.frames, opt.panel, unsigned(opt.every), opt.preview});
            session.add_output(pictures.get());
        }
#endif
        if (panelhost::sys::stderr_is_terminal())
            session.add_output(&progress);
        if (!opt.audio.empty())
            session.add_output(&audio);
        return true;
    }

    // After the last frame: what failed, the module's end routine, the
    // flight's closing words, and each output committed. False with *error.
    bool close(const RunOptions& opt, panelhost::Opened& open, std::string* error) {
#if COCKPIT_DRAWING
        if (pictures && !pictures->error().empty())
            return *error = pictures->error(), false;
#endif
        if (trace.file.failed())
            return *error = trace.file.failure(), false;
        if (!audio.error.empty())
            return *error = audio.error, false;
        if (switches) {
            switches->close();
            std::fprintf(stderr, "panelhost run: %s\n", switches->report().c_str());
        }
        open.host->stop();
        if (auto& f = open.flight) {
            if (f->ended())
                std::fprintf(stderr, "panelhost run: note: the flight ended at %.2f s; the frames after it ran on "
                                     "its last values\n", f->last_sample_time());
            if (opt.flight.closed_loop)
                std::fprintf(stderr, "panelhost run: %s\n", f->commands_report().c_str());
            if (opt.realtime)
                std::fprintf(stderr, "panelhost run: flight pacing: %s\n", f->pacing_report().c_str());
            f->stop();
        }
        return (opt.record_flight.empty() || flight_record.commit(error)) &&
               (trace.held_back || trace.file.commit(error)) && (opt.audio.empty() || audio.file.commit(error));
    }

    // What was written, and where.
    void say(const RunOptions& opt, const panelhost::Session& session) const {
        if (progress.shown)
            std::fputc('\n', stderr);
        if (opt.trace.empty() && opt.audio.empty() && pictures_written() == 0 && opt.frames.empty() &&
            opt.preview.empty() && !trace.held_back)
            return;
        std::fprintf(stderr, "panelhost run: %s: %u frame(s), %u click(s), clock %u to %u ms\n", opt.scenario.c_str(),
                     session.frames(), session.clicks(), session.start_ms(), session.clock());
        if (!opt.trace.empty())
            std::fprintf(stderr, "  trace: %s\n", opt.trace == "-" ? "standard output" : opt.trace.c_str());
        if (trace.held_back)
            std::fprintf(stderr, "  trace: %llu line(s) not shown, standard output being a terminal; write them "
                                 "with --trace FILE, or see them here with --trace -\n",
                         static_cast<unsigned long long>(trace.lines));
        if (!opt.audio.empty())
            std::fprintf(stderr, "  audio: %s\n", opt.audio.c_str());
        if (!opt.frames.empty())
            std::fprintf(stderr, "  frames: %u in %s\n", pictures_written(), opt.frames.c_str());
        if (!opt.preview.empty())
            std::fprintf(stderr, "  preview: %s (%u frames drawn)\n", opt.preview.c_str(), pictures_written());
    }
};

int run(int argc, char** argv) {
    RunOptions opt;
    const auto list = options(opt);
    int code = panelhost::parse_options(argc, argv, "run", list, usage(list), panelhost::one_scenario(opt.scenario));
    if (code >= 0)
        return code;
    if (opt.scenario.empty())
        return fail(2, "no scenario given\n\n" + usage(list));
    // Everything is checked before anything runs.
    panelhost::Opened open;
    if (std::string why = refused(opt, open.trace_gauges); !why.empty())
        return fail(2, why);
    opt.flight.realtime = opt.realtime;
    code = panelhost::open_session(
        {.command = "run", .scenario = opt.scenario, .module = opt.module, .sim_root = opt.sim_root, .flight = opt.flight},
        open);
    if (code >= 0)
        return code;
    if (std::string why = refused(opt, open.scenario, open.trace_gauges); !why.empty())
        return fail(2, why);
    try {
        // The scenario's steps drive the session; the rest is plugged in.
        panelhost::Session session(*open.host, open.scenario.clock_ms, open.scenario.frame_ms);
        Plugged plugged;
        std::string error;
        if (!plugged.plug(opt, open, session, &error))
            return fail(plugged.input_refused ? 2 : 1, error);
        panelhost::ScenarioInput steps(open.scenario);
        session.run(steps);
        if (!plugged.close(opt, open, &error))
            return fail(1, error);
        plugged.say(opt, session);
        return 0;
    } catch (const panelhost::flight::FlightError& e) {
        return fail(e.exit_code, opt.flight.file + ": " + e.what());
    } catch (const panelhost::LoadError& e) {
        return fail(2, e.what());
    } catch (const std::exception& e) {
        return fail(1, opt.scenario + ": " + e.what());
    }
}

panelhost::Register reg{"run", "fly a scenario on the virtual clock and write its trace", run};

}  // namespace
