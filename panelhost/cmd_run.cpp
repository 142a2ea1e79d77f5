// panelhost run: flies a scenario on the virtual clock and writes its trace
// (and, with --audio, what the sound device played).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/runner.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/system.h"
#include "panelhost/flight/flight_run.h"
#if COCKPIT_DRAWING
#include "panelhost/render/render.h"
#endif

namespace {

struct RunOptions {
    std::string scenario;
    std::string trace;   // empty: standard output
    std::string module = panelhost::default_module_path();
    std::string audio;
    std::string sim_root = panelhost::sys::default_sim_root();
    bool realtime = false;   // frames paced to the real clock
    std::string frames;   // folder for a PNG per frame, empty: none
    bool panel = false;   // the whole cockpit per frame rather than each gauge
    std::string every;    // with --frames or --preview: draw every Nth frame and the changes
    std::string preview;  // an animated PNG of the cockpit, empty: none
    panelhost::flight::FlightOptions flight{.root = COCKPIT_FLIGHT_ROOT};
    std::string record_flight;   // the flight's samples as CSV, empty: none
};

// The command's options, one entry each: add a line here to add an option.
struct Option {
    const char* name;
    const char* value;   // the value's placeholder in --help, or null for a flag
    const char* help;
    std::function<void(RunOptions&, const char* value)> set;
};

const std::vector<Option>& options() {
    static const std::vector<Option> list = {
        {"--trace", "FILE", "write the trace (JSON Lines) to FILE instead of standard output",
         [](RunOptions& o, const char* v) { o.trace = v; }},
        {"--module", "PATH", "the module library (default: the one built beside panelhost)",
         [](RunOptions& o, const char* v) { o.module = v; }},
        {"--audio", "FILE", "write everything the sound device played to FILE (16-bit PCM WAV)",
         [](RunOptions& o, const char* v) { o.audio = v; }},
        {"--sim-root", "DIR", "the simulator's working folder, where the module finds gauges\\KORVANEL\\*.wav\n"
                              "                  (default: the folder the build produces)",
         [](RunOptions& o, const char* v) { o.sim_root = v; }},
        {"--realtime", nullptr, "pace the frames to the real clock (the module's clock still reads the\n"
                                "                  scenario's), so that what the sound device plays can be heard",
         [](RunOptions& o, const char*) { o.realtime = true; }},
        {"--flight", "FILE", "fly a flight under the scenario: a JSBSim script (.xml), run live as a child,\n"
                             "                  or a recorded flight (.csv) replayed; its variables are set before\n"
                             "                  each frame (README, \"Flights\")",
         [](RunOptions& o, const char* v) { o.flight.file = v; }},
        {"--jsbsim", "PATH", "with --flight SCRIPT: the JSBSim program (default: $JSBSIM, /usr/games/JSBSim,\n"
                             "                  /usr/local/games/JSBSim)",
         [](RunOptions& o, const char* v) { o.flight.jsbsim = v; }},
        {"--flight-root", "DIR", "with --flight SCRIPT: the folder holding aircraft/\n"
                                 "                  (default: the source's resources/)",
         [](RunOptions& o, const char* v) { o.flight.root = v; }},
        {"--record-flight", "FILE", "with --flight: write the flight as CSV, five samples a second (a recording\n"
                                   "                  to replay)",
         [](RunOptions& o, const char* v) { o.record_flight = v; }},
#if COCKPIT_DRAWING
        {"--frames", "DIR", "draw every frame as PNG files in DIR: GAUGE-000001.png for each gauge",
         [](RunOptions& o, const char* v) { o.frames = v; }},
        {"--panel", nullptr, "with --frames, draw the whole cockpit instead: panel-000001.png",
         [](RunOptions& o, const char*) { o.panel = true; }},
        {"--preview", "FILE", "an animated PNG of the whole cockpit at half size, of the frames drawn",
         [](RunOptions& o, const char* v) { o.preview = v; }},
        {"--every", "N", "with --frames or --preview, draw only the first and the last frame,\n"
                         "                  every Nth frame, and each frame in which a lamp, flag, switch\n"
                         "                  or readout colour changed or an element was shown or hidden\n"
                         "                  (default 1: every frame)",
         [](RunOptions& o, const char* v) { o.every = v; }},
#endif
    };
    return list;
}

std::string usage() {
    std::string u =
        "usage: panelhost run SCENARIO.json [options]\n\n"
        "Loads the module as the simulator does, sets up the host window and the\n"
        "scenario's variables, starts the module, installs the gauges and plays the\n"
        "scenario's steps (frames, vars, click, hold, wait_ms) on a virtual clock.\n"
        "Writes one trace line per frame and per click or hold; the README describes\n"
        "both formats. The whole scenario is checked before anything runs.\n\noptions:\n";
    for (const auto& o : options()) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        char line[512];
        std::snprintf(line, sizeof line, "  %-15s %s\n", left.c_str(), o.help);
        u += line;
    }
    u += "  --help          this text\n\n"
         "Exit status: 0 when the scenario ran; 2 for a bad command line, scenario,\n"
         "module or flight (nothing runs: no JSBSim, a script it refuses, a recording\n"
         "or output that lacks a property); 1 when running or writing the outputs\n"
         "failed (also: the flight model died or sent a malformed datagram).\n";
    return u;
}

// An output written beside its final name and renamed into place once
// complete, so an interrupted run never leaves a file that looks finished.
struct PendingFile {
    std::string final_path;
    std::string temp_path;
    std::FILE* f = nullptr;

    bool open(const std::string& path, bool binary, std::string* error) {
        final_path = path;
        temp_path = path + ".partial-" + std::to_string(panelhost::sys::process_id());
        f = std::fopen(temp_path.c_str(), binary ? "wb" : "w");
        if (f == nullptr) {
            *error = path + ": cannot write: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    bool commit(std::string* error) {
        bool ok = true;
        if (f != nullptr) {
            ok = std::fflush(f) == 0 && !std::ferror(f);
            ok = std::fclose(f) == 0 && ok;
            f = nullptr;
        }
        if (ok && !panelhost::sys::replace_file(temp_path, final_path))
            ok = false;
        if (!ok) {
            *error = final_path + ": cannot write: " + std::strerror(errno);
            std::remove(temp_path.c_str());
        }
        temp_path.clear();
        return ok;
    }
    ~PendingFile() {
        if (f != nullptr)
            std::fclose(f);
        if (!temp_path.empty())
            std::remove(temp_path.c_str());
    }
};

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "panelhost run: %s\n", message.c_str());
    return code;
}

int run(int argc, char** argv) {
    RunOptions opt;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        const Option* match = nullptr;
        for (const auto& o : options())
            if (std::strcmp(a, o.name) == 0)
                match = &o;
        if (match != nullptr) {
            if (match->value != nullptr && i + 1 >= argc)
                return fail(2, std::string(a) + " needs a value (" + match->value + "); see 'panelhost run --help'");
            match->set(opt, match->value != nullptr ? argv[++i] : nullptr);
        } else if (a[0] == '-' && a[1] != '\0') {
            return fail(2, std::string("unknown option '") + a + "'; see 'panelhost run --help'");
        } else if (opt.scenario.empty()) {
            opt.scenario = a;
        } else {
            return fail(2, std::string("one scenario at a time; '") + a + "' is a second one");
        }
    }
    if (opt.scenario.empty())
        return fail(2, "no scenario given\n\n" + usage());
    // Outputs replace their files when complete: never the scenario itself.
    auto same_file = [](const std::string& a, const std::string& b) {
        std::error_code ec;
        return !a.empty() && !b.empty() && (a == b || std::filesystem::equivalent(a, b, ec));
    };
    if (same_file(opt.trace, opt.scenario) || same_file(opt.audio, opt.scenario))
        return fail(2, opt.scenario + ": an output would overwrite the scenario; choose another file name");
    if (same_file(opt.trace, opt.audio))
        return fail(2, opt.trace + ": --trace and --audio name the same file");
    if (same_file(opt.preview, opt.scenario) || same_file(opt.preview, opt.trace) || same_file(opt.preview, opt.audio))
        return fail(2, opt.preview + ": --preview names the scenario or another output; choose another file name");
    if (!opt.record_flight.empty() && (opt.flight.file.empty() || same_file(opt.record_flight, opt.flight.file) ||
                                       same_file(opt.record_flight, opt.trace) ||
                                       same_file(opt.record_flight, opt.scenario)))
        return fail(2, "--record-flight needs --flight and a file of its own");
    unsigned every = 1;
    if (!opt.every.empty()) {
        char* end = nullptr;
        unsigned long n = std::strtoul(opt.every.c_str(), &end, 10);
        if (opt.every[0] == '-' || *end != '\0' || n < 1 || n > 100000)
            return fail(2, "--every takes a whole number of frames from 1 to 100000, not '" + opt.every + "'");
        every = unsigned(n);
    }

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
    {
        // The module finds its call-outs under the simulator's folder; a run
        // in a folder that is not there would be silent without saying why.
        std::error_code ec;
        if (!std::filesystem::is_directory(opt.sim_root, ec))
            return fail(2, opt.sim_root + ": no such folder; --sim-root names the simulator's working folder, "
                                          "the one that holds gauges/KORVANEL/");
        if (!std::filesystem::is_directory(std::filesystem::path(opt.sim_root) / "gauges" / "KORVANEL", ec))
            std::fprintf(stderr, "panelhost run: warning: %s holds no gauges/KORVANEL/ folder; the module will "
                                 "find no call-outs\n", opt.sim_root.c_str());
    }
    panelhost::sys::set_sim_root(opt.sim_root);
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
        for (const auto& w : scenario.warnings)
            std::fprintf(stderr, "panelhost run: warning: %s\n", w.c_str());

        std::string error;
        PendingFile trace_file;
        std::FILE* out = stdout;
        if (!opt.trace.empty()) {
            if (!trace_file.open(opt.trace, true, &error))
                return fail(1, error);
            out = trace_file.f;
        }

        panelhost::RunHooks hooks;
        bool write_failed = false;
        hooks.trace = [&](const std::string& line) {
            if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fputc('\n', out) == EOF)
                write_failed = true;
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

        if (opt.realtime) {
            // Frame k runs when as much real time has passed as the scenario's
            // clock has moved on since its start.
            // The real clock starts with the first frame, after the module
            // has started and loaded its call-outs.
            hooks.wait_until = [origin = std::chrono::steady_clock::time_point{}](std::uint64_t span_ms) mutable {
                if (origin == std::chrono::steady_clock::time_point{})
                    origin = std::chrono::steady_clock::now() - std::chrono::milliseconds(span_ms);
                std::this_thread::sleep_until(origin + std::chrono::milliseconds(span_ms));
            };
        }

        PendingFile flight_record;
        if (flight) {
            // The flight starts last, when nothing else can refuse the run.
            flight->start();
            if (!opt.record_flight.empty()) {
                if (!flight_record.open(opt.record_flight, true, &error))
                    return fail(1, error);
                flight->record_to(flight_record.f);
            }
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
        if (write_failed || std::ferror(out))
            return fail(1, (opt.trace.empty() ? std::string("standard output") : opt.trace) +
                               ": cannot write the trace");

        PendingFile audio_file;
        if (!opt.audio.empty()) {
            // The recording is written before the end routine releases the sounds.
            audio_file.final_path = opt.audio;
            audio_file.temp_path = opt.audio + ".partial-" + std::to_string(panelhost::sys::process_id());
            if (!panelhost::sys::write_audio(audio_file.temp_path, sum.start_ms, sum.end_ms, &error))
                return fail(1, error.empty() ? opt.audio + ": cannot write the audio" : error);
        }
        host.stop();
        if (flight) {
            if (flight->ended())
                std::fprintf(stderr, "panelhost run: note: the flight ended at %.2f s; the frames after it ran on "
                                     "its last values\n", flight->last_sample_time());
            if (opt.realtime)
                std::fprintf(stderr, "panelhost run: flight pacing: %s\n", flight->pacing_report().c_str());
            flight->stop();
        }

        if (!opt.record_flight.empty() && !flight_record.commit(&error))
            return fail(1, error);
        if (!opt.trace.empty() && !trace_file.commit(&error))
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
