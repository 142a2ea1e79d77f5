// panelhost serve: the live cockpit in a web browser, on the real clock.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/runner.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/core/system.h"
#include "panelhost/flight/flight_run.h"
#include "panelhost/flight/flightgear.h"
#include "panelhost/render/render.h"
#include "panelhost/serve/live.h"
#include "panelhost/serve/server.h"

namespace {

struct ServeOptions {
    std::string scenario;
    std::string module = panelhost::default_module_path();
    std::string sim_root = panelhost::sys::default_sim_root();
    unsigned long long port = 8080;
    std::string listen = "127.0.0.1";
    std::string gauges;   // comma-separated; empty: all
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
        {"--gauges", "G,G,...", "without a scenario, install only these gauges, in this order (default: all)",
         [&o](const char* v) { o.gauges = v; }},
        {"--flight", "SCRIPT.xml", "fly a JSBSim script from the page: JSBSim runs as a child on the real\n"
                                   "clock, its variables set before each frame; the cockpit's key events\n"
                                   "and the page's pitch, power, gear and flap controls become its\n"
                                   "commands (README, \"Flying from the cockpit\")",
         [&o](const char* v) { o.flight.file = v; }},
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

bool loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

int serve(int argc, char** argv) {
    ServeOptions opt;
    const auto list = options(opt);
    int code = panelhost::parse_options(argc, argv, "serve", list, usage(list), panelhost::one_scenario(opt.scenario));
    if (code >= 0)
        return code;
    if (opt.listen == "localhost")
        opt.listen = "127.0.0.1";
    if (!opt.scenario.empty() && !opt.gauges.empty())
        return fail(2, "--gauges is for a panel without a scenario; " + opt.scenario + " names its own gauges");

    panelhost::Scenario scenario;
    if (!opt.scenario.empty()) {
        try {
            scenario = panelhost::load_scenario(opt.scenario);
        } catch (const panelhost::ScenarioError& e) {
            return fail(2, e.what());
        }
    } else if (!opt.gauges.empty()) {
        scenario.all_gauges = false;
        if (std::string error = panelhost::gauge_names("--gauges", opt.gauges, scenario.gauges); !error.empty())
            return fail(2, error);
    }
    if (std::string error = panelhost::use_sim_root("serve", opt.sim_root); !error.empty())
        return fail(2, error);
    std::unique_ptr<panelhost::flight::FlightRun> flight;
    if (!opt.flight.file.empty()) {
        if (panelhost::flight::is_recording(opt.flight.file) || panelhost::flight::is_udp_flight(opt.flight.file))
            return fail(2, opt.flight.file + ": the page flies a JSBSim script (.xml); a recorded flight or a "
                                             "FlightGear stream cannot answer the cockpit ('panelhost run --flight' "
                                             "replays one)");
        try {
            flight = std::make_unique<panelhost::flight::FlightRun>(opt.flight, scenario);
        } catch (const panelhost::flight::FlightError& e) {
            return fail(e.exit_code, e.what());
        }
    }

    try {
        panelhost::Host host(panelhost::load_module(opt.module));
        try {
            panelhost::check_scenario(scenario, host);
        } catch (const panelhost::ScenarioError& e) {
            // Without a scenario the only thing to check is --gauges.
            std::string what = e.what();
            return fail(2, opt.scenario.empty() ? "--gauges: " + what.substr(what.find(':') + 2) : what);
        }
        for (const auto& w : scenario.warnings)
            std::fprintf(stderr, "panelhost serve: warning: %s\n", w.c_str());
        panelhost::prepare_scenario(host, scenario);

        panelhost::serve::LiveOptions live_options;
        live_options.scenario = opt.scenario.empty() ? nullptr : &scenario;
        live_options.setup = scenario;
        live_options.setup.steps.clear();
        live_options.sim_root = opt.sim_root;
        if (flight) {
            live_options.flight_before_frame = [&](panelhost::Session& s) { flight->apply(host.vars(), s.span_ms()); };
            live_options.fly = [&](const panelhost::KeyEvent& e) { flight->key_event(e, host.vars()); };
        }
        panelhost::serve::Live live(host, live_options);

        panelhost::serve::ServerConfig config;
        config.address = opt.listen;
        config.port = static_cast<unsigned short>(opt.port);
        if (!loopback(opt.listen))
            config.token = panelhost::serve::random_token();
        panelhost::serve::ServerHandlers handlers;
        handlers.get = [&](const std::string& path) { return live.get(path); };
        handlers.message = [&](panelhost::serve::ViewerId v, const std::string& text) { live.message(v, text); };
        handlers.needs_picture = [&](panelhost::serve::ViewerId v) { live.needs_picture(v); };
        handlers.left = [&](panelhost::serve::ViewerId v) { live.left(v); };
        std::unique_ptr<panelhost::serve::Server> server;
        try {
            server = std::make_unique<panelhost::serve::Server>(config, handlers);
        } catch (const std::runtime_error& e) {
            return fail(2, e.what());
        }
        live.attach(server.get());
        // Ctrl-C and SIGTERM end the session at the next frame: the signals
        // are taken by a thread of their own, the other threads (the
        // flight's among them, started next) never see them.
        sigset_t stop_signals;
        sigemptyset(&stop_signals);
        sigaddset(&stop_signals, SIGINT);
        sigaddset(&stop_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
        signal(SIGPIPE, SIG_IGN);
        if (flight) {
            // Started when nothing else can refuse the session, before any
            // thread is; the cockpit's own key events fly it too.
            try {
                flight->start();
            } catch (const panelhost::flight::FlightError& e) {
                return fail(e.exit_code, opt.flight.file + ": " + e.what());
            }
            host.on_key_event = [&](const panelhost::KeyEvent& e) { flight->key_event(e, host.vars()); };
        }

        std::thread signals([&] {
            int sig = 0;
            sigwait(&stop_signals, &sig);
            live.stop();
        });
        server->start();

        std::string host_part = opt.listen.find(':') != std::string::npos ? "[" + opt.listen + "]" : opt.listen;
        std::string url = "http://" + host_part + ":" + std::to_string(server->port()) + "/";
        if (!config.token.empty()) {
            std::fprintf(stderr,
                         "panelhost serve: warning: listening on %s, not on this machine only: anyone who can reach "
                         "it and has the token can operate the panel; the connection is not encrypted\n",
                         opt.listen.c_str());
            url += "?token=" + config.token;
        }
        std::printf("panelhost serve: the cockpit is at %s\n", url.c_str());
        std::fflush(stdout);

        panelhost::Session session(host, scenario.clock_ms, scenario.frame_ms);
        session.add_output(&live);
        std::string error;
        try {
            session.run(live);
        } catch (const panelhost::flight::FlightError& e) {
            error = opt.flight.file + ": " + e.what();   // JSBSim stopped: the session cannot go on
        } catch (const std::exception& e) {
            error = e.what();
        }
        pthread_kill(signals.native_handle(), SIGTERM);
        signals.join();
        server->stop();
        auto stats = live.stats();
        double frames = stats.frames ? double(stats.frames) : 1.0;
        std::fprintf(stderr,
                     "panelhost serve: %u frame(s), %u click(s), clock %u to %u ms; %.0f bytes a frame sent; "
                     "CPU a frame: %.2f ms drawing, %.2f ms finding the changes and encoding them\n",
                     session.frames(), session.clicks(), scenario.clock_ms, session.clock(),
                     double(stats.picture_bytes) / frames, stats.draw_ms / frames, stats.encode_ms / frames);
        host.stop();
        if (flight) {
            std::fprintf(stderr, "panelhost serve: %s\n", flight->commands_report().c_str());
            flight->stop();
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
