// panelhost serve: the live cockpit in a web browser, on the real clock.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/core/system.h"
#include "panelhost/core/udp_input.h"
#include "panelhost/flight/flight_run.h"
#include "panelhost/flight/flightgear.h"
#include "panelhost/opening.h"
#include "panelhost/render/render.h"
#include "panelhost/render/screens.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "panelhost/serve/server.h"

namespace {

struct ServeOptions {
    std::string scenario;
    std::string module = panelhost::default_module_path();
    std::string sim_root = panelhost::sys::default_sim_root();
    unsigned long long port = 8080;
    std::string listen = "127.0.0.1";
    std::string gauges;   // comma-separated; empty: all
    std::vector<std::string> host_names;   // the names the page may be opened by, beyond this machine
    std::string screens;  // a builder's screens file
    std::string input;    // a switch interface's lines: udp:PORT
    std::vector<std::string> input_from;   // the only senders taken, when named
    // The page runs on the real clock, so JSBSim paces itself to it rather
    // than waiting, held, for each frame to ask for its time.
    panelhost::flight::FlightOptions flight{
        .root = COCKPIT_FLIGHT_ROOT, .realtime = true, .closed_loop = true, .command = "serve"};
};

std::vector<panelhost::Option> options(ServeOptions& o) {
    return {
        panelhost::number_option("--port", "N", "the port to serve on (default 8080; 0: any free port, printed at start)",
                                 "a port number", 0, 65535, o.port),
        {"--listen", "ADDR", "the address to listen on (default 127.0.0.1: this machine only); any other\n"
                             "                  address needs the token printed at start on every request",
         [&o](const char* v) { o.listen = v; }},
        {"--host-name", "NAME", "with --listen beyond this machine: a name the page may be opened by\n"
                                "                  (besides the addresses printed); repeatable",
         [&o](const char* v) { o.host_names.push_back(v); }},
        {"--gauges", "G,G,...", "without a scenario, install only these gauges, in this order (default: all)",
         [&o](const char* v) { o.gauges = v; }},
        {"--screens", "FILE", "a builder's own screens, served at /screen/NAME beside the built-in\n"
                              "ones (format: docs/serve.md, \"A builder's screens\")",
         [&o](const char* v) { o.screens = v; }},
        {"--flight", "SCRIPT.xml|REC.csv|udp:PORT",
                                   "fly a JSBSim script from the page: JSBSim runs as a child on the real\n"
                                   "clock, its variables set before each frame; the cockpit's key events\n"
                                   "and the page's pitch, power, gear and flap controls become its\n"
                                   "commands (docs/closed-loop.md). A recording (.csv) is replayed on\n"
                                   "the page's clock (Pause, Speed); FlightGear's stream (udp:PORT on\n"
                                   "127.0.0.1, udp:ADDRESS:PORT, port 0: any free one, said at start) is\n"
                                   "shown as it comes. Neither answers the cockpit: its key events are logged",
         [&o](const char* v) { o.flight.file = v; }},
        panelhost::input_option(o.input),
        panelhost::input_from_option(o.input_from),
        panelhost::jsbsim_option(o.flight.jsbsim),
        panelhost::flight_root_option(o.flight.root),
        panelhost::module_option(o.module),
        panelhost::fpu_precision_option(),
        panelhost::sim_root_option(o.sim_root),
    };
}

std::string usage(const std::vector<panelhost::Option>& list) {
    return "usage: panelhost serve [SCENARIO.json] [options]\n\n"
           "Runs the module on the real clock and serves the live cockpit to a web\n"
           "browser: the whole panel drawn as 'panelhost render' draws it, every mouse\n"
           "area clickable, every variable the module reads listed and editable, key\n"
           "events and call-outs logged and played, one gauge alone at /gauge/NAME, and\n"
           "a Record button that saves the session's trace and a scenario that\n"
           "'panelhost run' replays to the same trace. With a scenario, its steps play\n"
           "live (pause, step and speed on the page); without one, the panel idles with\n"
           "every variable at 0 until set. Stop it with Ctrl-C.\n\noptions:\n" +
           panelhost::describe_options(list) +
           "\nExit status: 0 when stopped; 2 for a bad command line, scenario or module,\n"
           "or an address or port that cannot be used; 1 when running failed.\n";
}

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "panelhost serve: %s\n", message.c_str());
    return code;
}

using namespace panelhost::serve;

// The live session's pieces: the driver the viewers steer, the pictures
// fanned out to them, the recording of what was done, and the site that
// reads their requests and hands them on; a flight, when there is one.
struct Live {
    std::unique_ptr<Server> server;
    std::unique_ptr<panelhost::flight::FlightInput> flight;
    std::unique_ptr<panelhost::UdpInput> switches;   // --input
    Driver driver;
    Pictures pictures;
    Recording recording;
    Site site;

    Live(panelhost::Host& host, const panelhost::Scenario& scenario, const ServeOptions& opt,
         panelhost::flight::FlightRun* run, bool flying, bool replayed, bool streamed)
        : driver(host, driving(scenario, opt, run, flying, replayed, streamed),
                 [this](ViewerId v, const std::string& text) {
              if (server)
                  server->send(v, std::make_shared<const std::string>(text), false);
          }),
          pictures(host, [this](std::vector<Delivery> batch) {
              if (server)
                  server->send(std::move(batch));
          }),
          recording(setup(scenario)),
          site(host, {.scenario = played(scenario, opt), .frame_ms = scenario.frame_ms, .sim_root = opt.sim_root},
               driver, pictures, recording) {
        driver.state_changed = [this] { site.send_state(); };
        driver.work = [this] { pictures.send_due(); };
        if (run != nullptr)
            pictures.source_note = [run] { return source_note(*run); };
    }
    void plug(panelhost::Session& session) {
        session.add_output(&recording);
        // The driver before the pictures: a frame's acknowledgements go out
        // just ahead of the frame that shows what they acknowledge.
        session.add_output(&driver);
        session.add_output(&pictures);
        if (flight)
            session.add_input(flight.get());
        if (switches)
            session.add_input(switches.get());
    }

private:
    static const panelhost::Scenario* played(const panelhost::Scenario& s, const ServeOptions& opt) {
        return opt.scenario.empty() ? nullptr : &s;
    }
    Driver::Options driving(const panelhost::Scenario& s, const ServeOptions& opt, panelhost::flight::FlightRun* run,
                            bool flying, bool replayed, bool streamed) {
        Driver::Options o{.scenario = played(s, opt), .frame_ms = s.frame_ms, .replayed = replayed,
                          .streamed = streamed};
        if (flying)
            o.fly = [this](const panelhost::KeyEvent& e) { flight->fly(e); };
        if (run != nullptr) {
            o.cannot_restart = run->cannot_restart();
            o.restart_flight = [run](panelhost::Session& session) { run->restart(session.span_ms()); };
        }
        return o;
    }
    // What each picture says of the flight behind it: the flight time its
    // variables are of, and for a stream when its last datagram came.
    static nlohmann::ordered_json source_note(const panelhost::flight::FlightRun& run) {
        using namespace std::chrono;
        nlohmann::ordered_json n;
        double t = run.shown_time();
        n["flight_ms"] = t < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(std::llround(t * 1000));
        if (const auto* news = run.stream_news()) {
            nlohmann::ordered_json st = {{"heard", news->heard}, {"datagrams", news->datagrams},
                                         {"malformed", news->malformed}};
            if (news->heard) {
                st["quiet_ms"] = duration_cast<milliseconds>(steady_clock::now() - news->last_at).count();
                st["last_unix_ms"] = duration_cast<milliseconds>(news->last_wall.time_since_epoch()).count();
            }
            n["stream"] = st;
        }
        return n;
    }
    static panelhost::Scenario setup(panelhost::Scenario s) {
        s.steps.clear();
        return s;
    }
};

// Ctrl-C and SIGTERM end the session at the next frame: the signals are
// taken by a thread of their own (started by watch()), the other threads
// (the flight's among them) never see them, being blocked before any starts.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        signal(SIGPIPE, SIG_IGN);
    }
    void watch(std::function<void()> stop) {
        thread_ = std::thread([this, stop = std::move(stop)] {
            int sig = 0;
            sigwait(&set_, &sig);
            stop();
        });
    }
    // The watching thread let go (the session has ended).
    void end() {
        if (thread_.joinable()) {
            pthread_kill(thread_.native_handle(), SIGTERM);
            thread_.join();
        }
    }
    ~StopSignals() { end(); }

private:
    sigset_t set_;
    std::thread thread_;
};

// Where the page is, on standard output; a warning when others can reach it.
// Listening everywhere, each of this machine's addresses (0.0.0.0 opens nowhere).
void say_where(const ServeOptions& opt, const Server& server, const std::string& token) {
    if (!token.empty())
        std::fprintf(stderr,
                     "panelhost serve: warning: listening on %s, not on this machine only: anyone who can reach "
                     "it and has the token can operate the panel; the connection is not encrypted\n",
                     opt.listen.c_str());
    auto where = server.addresses();
    for (const auto& n : opt.host_names)
        where.push_back(n);
    for (const auto& a : where) {
        std::string host_part = a.find(':') != std::string::npos && a[0] != '[' ? "[" + a + "]" : a;
        std::string url = "http://" + host_part + ":" + std::to_string(server.port()) + "/";
        if (!token.empty())
            url += "?token=" + token;
        std::printf("panelhost serve: the cockpit is at %s\n", url.c_str());
    }
    std::fflush(stdout);
}

int serve(int argc, char** argv) {
    ServeOptions opt;
    const auto list = options(opt);
    int code = panelhost::parse_options(argc, argv, "serve", list, usage(list), panelhost::one_scenario(opt.scenario));
    if (code >= 0)
        return code;
    if (opt.listen == "localhost")
        opt.listen = "127.0.0.1";
    if (std::string why = panelhost::flight::misplaced_files("serve", opt.scenario, opt.flight.file); !why.empty())
        return fail(2, why);
    panelhost::UdpPlace switches_at;
    if (!opt.input_from.empty() && opt.input.empty())
        return fail(2, "--input-from names who may send to --input; add --input udp:PORT");
    if (!opt.input.empty())
        if (std::string why = panelhost::read_udp_input(opt.input, opt.input_from, switches_at); !why.empty())
            return fail(2, why);
    if (!opt.scenario.empty() && !opt.gauges.empty())
        return fail(2, "--gauges is for a panel without a scenario; " + opt.scenario + " names its own gauges");
    // A recording is replayed on the session's clock (Pause and Speed hold
    // and pace it) and answers nothing of the cockpit.
    const bool replayed = !opt.flight.file.empty() && panelhost::flight::is_recording(opt.flight.file);
    if (replayed) {
        opt.flight.realtime = false;
        opt.flight.closed_loop = false;
    }
    // FlightGear's stream is shown as it comes: never waited for, answering
    // nothing of the cockpit either.
    const bool streamed = !opt.flight.file.empty() && panelhost::flight::is_udp_flight(opt.flight.file);
    if (streamed) {
        opt.flight.realtime = false;
        opt.flight.closed_loop = false;
        opt.flight.live = true;
    }
    panelhost::Opened open;
    code = panelhost::open_session({.command = "serve", .scenario = opt.scenario, .gauges = opt.gauges,
                                    .module = opt.module, .sim_root = opt.sim_root, .flight = opt.flight},
                                   open);
    if (code >= 0)
        return code;
    panelhost::Host& host = *open.host;
    if (!opt.screens.empty()) {
        try {
            panelhost::render::Bitmaps bitmaps(host.module());
            panelhost::render::add_screens(panelhost::render::read_screens(opt.screens, host, bitmaps));
        } catch (const panelhost::render::ScreensError& e) {
            return fail(2, e.what());
        }
    }
    try {
        panelhost::prepare_scenario(host, open.scenario);
        Live live(host, open.scenario, opt, open.flight.get(), open.flight != nullptr && !replayed && !streamed,
                  replayed, streamed);
        ServerConfig config{.address = opt.listen, .port = static_cast<unsigned short>(opt.port),
                            .host_names = opt.host_names};
        if (!loopback_address(opt.listen))
            config.token = random_token();
        try {
            live.server = std::make_unique<Server>(config, live.site.handlers());
        } catch (const std::runtime_error& e) {
            return fail(2, e.what());
        }
        live.site.attach(live.server.get());
        StopSignals signals;
        if (!opt.input.empty()) {
            // Its reader thread starts with the stop signals blocked, as every thread but theirs does.
            live.switches = std::make_unique<panelhost::UdpInput>(host, "serve");
            if (std::string why = live.switches->open(switches_at, opt.input_from); !why.empty())
                return fail(2, why);
        }
        if (open.flight) {
            // Started when nothing else can refuse the session, before any
            // thread is; the cockpit's own key events fly it too.
            try {
                open.flight->start();
            } catch (const panelhost::flight::FlightError& e) {
                return fail(e.exit_code, opt.flight.file + ": " + e.what());
            }
            live.flight = std::make_unique<panelhost::flight::FlightInput>(*open.flight, host, !replayed && !streamed);
        }
        signals.watch([&] { live.driver.stop(); });
        live.server->start();
        say_where(opt, *live.server, config.token);
        if (live.switches) {
            std::printf("panelhost serve: switch lines are taken on udp %s\n", live.switches->where().c_str());
            std::fflush(stdout);
        }

        // The viewers drive the session.
        panelhost::Session session(host, open.scenario.clock_ms, open.scenario.frame_ms);
        live.plug(session);
        std::string error;
        try {
            session.run(live.driver);
        } catch (const panelhost::flight::FlightError& e) {
            error = opt.flight.file + ": " + e.what();   // JSBSim stopped: the session cannot go on
        } catch (const std::exception& e) {
            error = e.what();
        }
        signals.end();
        live.server->stop();
        if (live.switches) {
            live.switches->close();
            std::fprintf(stderr, "panelhost serve: %s\n", live.switches->report().c_str());
        }
        auto stats = live.pictures.stats();
        double frames = stats.frames ? double(stats.frames) : 1.0;
        std::fprintf(stderr,
                     "panelhost serve: %u frame(s), %u click(s), clock %u to %u ms; %.0f bytes a frame sent; "
                     "CPU a frame: %.2f ms drawing, %.2f ms finding the changes and encoding them\n",
                     session.frames(), session.clicks(), open.scenario.clock_ms, session.clock(),
                     double(stats.picture_bytes) / frames, stats.draw_ms / frames, stats.encode_ms / frames);
        if (stats.answer_messages > 0)   // a viewer of the answers came
            std::fprintf(stderr,
                         "panelhost serve: answers: %llu message(s), %.0f bytes each, %.0f bytes a frame sent; "
                         "CPU a frame: %.3f ms finding the answers and encoding them\n",
                         (unsigned long long)stats.answer_messages,
                         double(stats.answer_bytes) / double(stats.answer_messages),
                         double(stats.answer_bytes) / frames, stats.answers_ms / frames);
        host.stop();
        if (open.flight) {
            if (std::string said = open.flight->commands_report(); !said.empty())   // nothing flown: nothing to say
                std::fprintf(stderr, "panelhost serve: %s\n", said.c_str());
            if (const auto* news = open.flight->stream_news())
                std::fprintf(stderr, "panelhost serve: FlightGear's stream: %zu datagram(s), %zu malformed left out\n",
                             news->datagrams, news->malformed);
            open.flight->stop();
        }
        if (!error.empty())
            return fail(1, error);
        return 0;
    } catch (const panelhost::LoadError& e) {
        return fail(2, e.what());
    } catch (const std::exception& e) {
        return fail(1, e.what());
    }
}

panelhost::Register reg{"serve", "the live cockpit in a web browser, on the real clock", serve};

}  // namespace
