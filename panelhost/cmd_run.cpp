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
#include "panelhost/core/runner.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/core/system.h"
#include "panelhost/flight/flight_run.h"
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
};

// The command's options, one entry each: add a line here to add an option.
std::vector<panelhost::Option> options(RunOptions& o) {
    return {
        {"--trace", "FILE", "write the trace (JSON Lines) to FILE instead of standard output",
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
                             "                  variables are set before each frame (README, \"Flights\")",
         [&o](const char* v) { o.flight.file = v; }},
        panelhost::jsbsim_option(o.flight.jsbsim),
        panelhost::flight_root_option(o.flight.root),
        {"--closed-loop", nullptr, "with --flight SCRIPT: the cockpit flies the aircraft: its key events become\n"
                                   "                  commands to JSBSim, held and flown in step with the frames\n"
                                   "                  (with --realtime: paced to the real clock); the script's\n"
                                   "                  <run> gives its dt (README, \"Flying from the cockpit\")",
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
        "Writes one trace line per frame and per click or hold; the README describes\n"
        "both formats. The whole scenario is checked before anything runs.\n\noptions:\n";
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

int run(int argc, char** argv) {
    RunOptions opt;
    const auto list = options(opt);
    int code = panelhost::parse_options(argc, argv, "run", list, usage(list), panelhost::one_scenario(opt.scenario));
    if (code >= 0)
        return code;
    if (opt.scenario.empty())
        return fail(2, "no scenario given\n\n" + usage(list));
    if (opt.flight.closed_loop && opt.flight.file.empty())
        return fail(2, "--closed-loop needs --flight SCRIPT.xml; see 'panelhost run --help'");
    if (!opt.record_flight.empty() && opt.flight.file.empty())
        return fail(2, "--record-flight needs --flight; see 'panelhost run --help'");
    // No output may replace an input or another output.
    std::string clash = panelhost::output_clash({{"the scenario", opt.scenario}, {"--flight", opt.flight.file}},
                                                {{"--trace", opt.trace.empty() ? "-" : opt.trace},
                                                 {"--audio", opt.audio},
                                                 {"--preview", opt.preview},
                                                 {"--record-flight", opt.record_flight}});
    if (!clash.empty())
        return fail(2, clash);
    const auto every = unsigned(opt.every);
    std::vector<std::string> trace_gauges;
    if (opt.trace_gauges)
        if (std::string error = panelhost::gauge_names("--trace-gauges", *opt.trace_gauges, trace_gauges); !error.empty())
            return fail(2, error);

    // Everything is checked before anything runs.
    panelhost::Scenario scenario;
    try {
        scenario = panelhost::load_scenario(opt.scenario);
    } catch (const panelhost::ScenarioError& e) {
        return fail(2, e.what());
    }
    std::uint64_t span = panelhost::scenario_span_ms(scenario);
    if (!opt.audio.empty() && !panelhost::sys::can_record_audio())
        return fail(2, opt.audio + ": this panelhost plays the call-outs through the system's sound device and "
                                   "cannot record them; record the device's output instead, or run panelhost on Linux");
    if (!opt.audio.empty() && span > 0xFFFFFFFFull)
        return fail(2, opt.scenario + ": the scenario covers " + std::to_string(span) +
                           " ms, more than the 32-bit clock holds; --audio cannot record it");
    if (std::string error = panelhost::use_sim_root("run", opt.sim_root); !error.empty())
        return fail(2, error);
    opt.flight.realtime = opt.realtime;
    std::unique_ptr<panelhost::flight::FlightRun> flight;
    try {
        if (!opt.flight.file.empty())
            flight = std::make_unique<panelhost::flight::FlightRun>(opt.flight, scenario);
    } catch (const panelhost::flight::FlightError& e) {
        return fail(e.exit_code, e.what());
    }
    try {
        panelhost::Host host(panelhost::load_module(opt.module));
        try {
            panelhost::check_scenario(scenario, host);
        } catch (const panelhost::ScenarioError& e) {
            return fail(2, e.what());
        }
        for (const std::string& g : trace_gauges)
            if (std::find(scenario.gauges.begin(), scenario.gauges.end(), g) == scenario.gauges.end()) {
                std::string installed;
                for (const std::string& i : scenario.gauges)
                    installed += (installed.empty() ? "" : ",") + i;
                return fail(2, "--trace-gauges: '" + g + "' is not a gauge " + opt.scenario + " installs; its gauges: " +
                                   installed);
            }
        for (const auto& w : scenario.warnings)
            std::fprintf(stderr, "panelhost run: warning: %s\n", w.c_str());

        std::string error;
        panelhost::OutputFile trace_file;
        if (!trace_file.open(opt.trace.empty() ? "-" : opt.trace, &error))
            return fail(1, error);
        panelhost::OutputFile audio_file;
        if (!opt.audio.empty() && !audio_file.open(opt.audio, &error))
            return fail(1, error);

        panelhost::RunHooks hooks;
        hooks.trace_gauges = trace_gauges;
        hooks.trace = [&](const std::string& line) {
            trace_file.write(line);
            trace_file.write("\n", 1);
        };
        // Long runs say how far they are, on a terminal.
        auto started = std::chrono::steady_clock::now();
        auto last_report = started;
        bool tty = panelhost::sys::stderr_is_terminal();
        bool progress_shown = false;
        hooks.after_frame = [&](const panelhost::FrameResult& f) {
            if (!tty || (f.frame & 255) != 0)
                return;
            auto now = std::chrono::steady_clock::now();
            if (now - last_report > std::chrono::seconds(2)) {
                last_report = now;
                progress_shown = true;
                std::fprintf(stderr, "panelhost run: frame %u, clock %u ms\r", f.frame, f.clock_ms);
            }
        };

        if (opt.realtime)
            hooks.wait_until = panelhost::real_clock_pacer();

        panelhost::OutputFile flight_record;
        if (flight) {
            // The flight starts last, when nothing else can refuse the run.
            flight->start();
            if (!opt.record_flight.empty()) {
                if (!flight_record.open(opt.record_flight, &error))
                    return fail(1, error);
                flight->record_to(flight_record.stream());
            }
            if (opt.flight.closed_loop)
                host.on_key_event = [&](const panelhost::KeyEvent& e) { flight->key_event(e, host.vars()); };
            hooks.wait_until = [&, pace = hooks.wait_until](std::uint64_t span_ms) {
                if (pace)
                    pace(span_ms);
                flight->apply(host.vars(), span_ms);
            };
        }

        panelhost::prepare_scenario(host, scenario);
#if COCKPIT_DRAWING
        std::unique_ptr<panelhost::render::FrameWriter> pictures;
        if (!opt.frames.empty() || !opt.preview.empty()) {
            pictures = std::make_unique<panelhost::render::FrameWriter>(
                host, panelhost::render::FrameOptions{opt.frames, opt.panel, every, opt.preview});
            hooks.after_frame = [&, report = hooks.after_frame](const panelhost::FrameResult& f) {
                pictures->write(f);
                report(f);
            };
        }
#endif
        panelhost::RunSummary sum = panelhost::play_scenario(host, scenario, hooks);
#if COCKPIT_DRAWING
        if (pictures)
            pictures->finish();
        if (pictures && !pictures->error().empty())
            return fail(1, pictures->error());
#else
        const bool pictures = false;
        (void)every;
#endif
        if (trace_file.failed())
            return fail(1, trace_file.failure());

        // The recording is written before the end routine releases the sounds.
        if (!opt.audio.empty() && !panelhost::sys::write_audio(audio_file, sum.start_ms, sum.end_ms, &error))
            return fail(1, error);
        host.stop();
        if (flight) {
            if (flight->ended())
                std::fprintf(stderr, "panelhost run: note: the flight ended at %.2f s; the frames after it ran on "
                                     "its last values\n", flight->last_sample_time());
            if (opt.flight.closed_loop)
                std::fprintf(stderr, "panelhost run: %s\n", flight->commands_report().c_str());
            if (opt.realtime)
                std::fprintf(stderr, "panelhost run: flight pacing: %s\n", flight->pacing_report().c_str());
            flight->stop();
        }

        if (!opt.record_flight.empty() && !flight_record.commit(&error))
            return fail(1, error);
        if (!trace_file.commit(&error))
            return fail(1, error);
        if (!opt.audio.empty() && !audio_file.commit(&error))
            return fail(1, error);
        if (progress_shown)
            std::fputc('\n', stderr);
        if (!opt.trace.empty() || !opt.audio.empty() || pictures) {
            std::fprintf(stderr, "panelhost run: %s: %u frame(s), %u click(s), clock %u to %u ms\n",
                         opt.scenario.c_str(), sum.frames, sum.clicks, sum.start_ms, sum.end_ms);
            if (!opt.trace.empty())
                std::fprintf(stderr, "  trace: %s\n", opt.trace.c_str());
            if (!opt.audio.empty())
                std::fprintf(stderr, "  audio: %s\n", opt.audio.c_str());
#if COCKPIT_DRAWING
            if (pictures && !opt.frames.empty())
                std::fprintf(stderr, "  frames: %u in %s\n", pictures->written(), opt.frames.c_str());
            if (pictures && !opt.preview.empty())
                std::fprintf(stderr, "  preview: %s (%u frames drawn)\n", opt.preview.c_str(), pictures->written());
#endif
        }
        return 0;
    } catch (const panelhost::flight::FlightError& e) {
        return fail(e.exit_code, opt.flight.file + ": " + e.what());
    } catch (const panelhost::LoadError& e) {
        return fail(2, e.what());
    } catch (const panelhost::HostError& e) {
        return fail(1, opt.scenario + ": " + e.what());
    } catch (const std::exception& e) {
        return fail(1, opt.scenario + ": " + e.what());
    }
}

panelhost::Register reg{"run", "fly a scenario on the virtual clock and write its trace", run};

}  // namespace
