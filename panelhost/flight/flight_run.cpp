#include "panelhost/flight/flight_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>

#include "panelhost/core/session.h"
#include "panelhost/flight/commands.h"
#include "panelhost/flight/flightgear.h"
#include "panelhost/flight/jsbsim.h"
#include "panelhost/flight/mapping.h"

namespace panelhost::flight {

namespace {

// Samples a flight second from JSBSim flying on its own.
constexpr double SAMPLES_HZ = 20;

// The flight time a held JSBSim flies between holds (below).
constexpr double HELD_COUNT_S = 0.25;

}  // namespace

bool is_recording(const std::string& file) {
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
}

std::string misplaced_files(const std::string& command, const std::string& scenario, const std::string& flight) {
    auto ends = [](const std::string& f, const char* ext) { return f.ends_with(ext); };
    bool scenario_is_flight = ends(scenario, ".xml") || ends(scenario, ".csv");
    bool flight_is_scenario = ends(flight, ".json");
    const std::string usage = "panelhost " + command + " SCENARIO.json --flight FLIGHT";
    if (scenario_is_flight && flight_is_scenario)
        return "the scenario and the flight are swapped: the scenario comes first, the flight after --flight: "
               "panelhost " + command + " " + flight + " --flight " + scenario;
    if (scenario_is_flight)
        return scenario + " is a flight (a JSBSim script .xml or a recorded flight .csv), not a scenario; give it "
                          "with --flight after the scenario: " + usage;
    if (flight_is_scenario)
        return "--flight " + flight + ": a scenario (.json), not a flight; --flight takes a JSBSim script (.xml), a "
                                      "recorded flight (.csv) or udp:PORT, after the scenario: " + usage;
    return "";
}

FlightRun::FlightRun(const FlightOptions& o, const Scenario& s) : opt_(o), frame_ms_(s.frame_ms) {
    std::error_code ec;
    if (is_udp_flight(o.file))
        parse_udp_flight(o.file);   // a malformed address is said before anything runs
    else if (!std::filesystem::is_regular_file(o.file, ec))
        throw FlightError(2, o.file + ": no such flight (a JSBSim script .xml, a recorded flight .csv or "
                                      "udp:PORT for FlightGear)");
    if (o.closed_loop && (is_recording(o.file) || is_udp_flight(o.file)))
        throw FlightError(2, o.file + ": a recorded flight or a FlightGear stream cannot answer the cockpit; "
                                      "--closed-loop flies a JSBSim script (.xml)");
    if (!is_recording(o.file) && !is_udp_flight(o.file))
        find_jsbsim(o.jsbsim);   // a missing JSBSim is said before anything runs
    if (o.closed_loop && !o.realtime) {
        try {
            step_s_ = script_time_step(o.file);
        } catch (const FlightError& e) {
            throw FlightError(e.exit_code, o.file + ": " + e.what());
        }
    }
    for (const auto& v : s.vars)
        owned_from_.emplace(v.id, 0);
    std::uint64_t span = 0;
    for (const Step& step : s.steps) {
        if (step.kind == StepKind::Frames)
            span += std::uint64_t(step.frames) * s.frame_ms;
        else if (step.kind == StepKind::WaitMs)
            span += step.wait_ms;
        else if (step.kind == StepKind::Vars)
            for (const auto& v : step.vars)
                owned_from_.emplace(v.id, span);
    }
}

FlightRun::~FlightRun() { stop(); }

FlightInput::FlightInput(FlightRun& flight, Host& host, bool by_key_events) : flight_(flight), host_(host) {
    if (by_key_events)
        host.on_key_event = [this](const KeyEvent& e) { fly(e); };
}

void FlightRun::start() {
    if (is_recording(opt_.file)) {
        feed_ = std::make_unique<Feed>(open_csv(opt_.file));
    } else if (is_udp_flight(opt_.file)) {
        FlightGearOptions f;
        f.listen = parse_udp_flight(opt_.file);
        f.command = opt_.command;
        if (opt_.live) {
            auto source = listen_flightgear_live(f);
            live_ = source.get();
            feed_ = std::make_unique<Feed>(std::move(source));
        } else {
            feed_ = std::make_unique<Feed>(listen_flightgear(f));
        }
    } else {
        JsbsimOptions j;
        j.program = opt_.jsbsim;
        j.root = opt_.root;
        j.script = opt_.file;
        j.realtime = opt_.realtime;
        if (opt_.closed_loop) {
            j.input_port = free_tcp_port();
            j.held = step_s_ > 0;
        }
        // Paced, a frame shows the newest sample that has come: at JSBSim's
        // full rate of 100 a second it is at most 10 ms older than JSBSim's
        // own moment, where 20 a second would show the aircraft up to 50 ms
        // late. (Its reader takes the 100 datagrams a second for about
        // 0.2 ms of CPU a frame.)
        j.rate_hz = j.realtime ? 100 : SAMPLES_HZ;
        feed_ = std::make_unique<Feed>(start_jsbsim(j));
        if (opt_.closed_loop) {
            // JSBSim has sent its header: the aircraft is loaded and its input port open.
            input_ = std::make_unique<JsbsimInput>(
                [command = opt_.command](const std::string& m) {
                    std::fprintf(stderr, "panelhost %s: %s\n", command, m.c_str());
                });
            input_->connect(j.input_port, 10);
            // Held, JSBSim holds only after a first frame of its own: its
            // time asked twice alike says it holds, and from where.
            if (j.held) {
                double was = input_->flight_time(10);
                while ((flown_to_ = input_->flight_time(10)) != was)
                    was = flown_to_;
            }
        }
    }
}

void FlightRun::apply(Variables& vars, std::uint64_t span_ms) {
    if (broken_)
        std::rethrow_exception(broken_);
    // The flight's own time: from its start, or from its last restart.
    const std::uint64_t flown_ms = span_ms - std::min(span_ms, origin_span_);
    if (step_s_ > 0 && !over_)
        talk([&] { fly_to(double(flown_ms) / 1000.0); });
    double shown_s = double(flown_ms) / 1000.0;
    if (live_) {
        shown_s = live_time(span_ms);
        if (shown_s < 0)
            return;   // nothing from FlightGear yet: the cockpit's own values hold
    }
    if (opt_.realtime) {
        auto now = std::chrono::steady_clock::now();
        if (paced_frames_ == 0)
            origin_ = now - std::chrono::milliseconds(flown_ms);
        double late = std::chrono::duration<double, std::milli>(now - origin_).count() - double(flown_ms);
        late_sum_ms_ += late;
        late_max_ms_ = std::max(late_max_ms_, late);
        ++paced_frames_;
        // A paced JSBSim flies on with the real clock whether the frames keep
        // up or not. On a machine too busy to run every frame in its time,
        // the cockpit shows the aircraft as it is now, not where it was when
        // the frame was due: otherwise it falls further behind the aircraft
        // each second, and the pilot pushing the yoke sees the nose still
        // climbing from a pull seconds before.
        if (late > 0)
            shown_s += late / 1000.0;
    }
    // Paced, JSBSim sends a sample every 10 ms of the real clock and may be
    // a few behind the frame's moment: the frame shows the newest that has
    // come rather than waiting for the next. (Waited for, they held the
    // frame thread 30 to 40 ms of each 55 ms frame, and a click came to the
    // frame after.)
    feed_->values_at(shown_s, values_, !opt_.realtime);
    if (opt_.realtime && feed_->has_sample())
        shown_s = std::min(shown_s, feed_->last_sample_time());
    shown_s_ = shown_s;
    span_ms_ = span_ms;
    for (const VarSetting& v : values_) {
        auto owned = owned_from_.find(v.id);
        if (owned != owned_from_.end() && span_ms >= owned->second)
            continue;
        apply_setting(vars, v);
    }
    for (auto it = held_.begin(); it != held_.end();) {
        if (std::abs(vars.value(it->first) - it->second.value) < 1e-6 || span_ms > it->second.until_ms) {
            it = held_.erase(it);
            continue;
        }
        vars.set_number(it->first, it->second.value);
        ++it;
    }
    if (input_ && !over_)
        talk([&] {
            input_->drain();
            tell_radios();
        });
}

// A stream that came back this far ahead of what is shown (FlightGear flew
// on while it was quiet, or the frames fell behind it) is caught up at once
// rather than shown that late for the rest of the flight. FlightGear drawing
// in software sends a sample every 1 to 2 s: the screens are normally that
// much behind it.
constexpr std::uint64_t CATCH_UP_BEYOND_MS = 5000;

// FlightGear's stream shown as it comes: the flight time shown moves on with
// the frames but never past the newest sample that has arrived, so that each
// frame's values lie between two samples that have come, as `run` shows the
// same flight time; the screens trail the stream by about its gap between
// samples, and a stream gone quiet holds at its newest sample. Kept on the
// frames' grid from the first sample, so that each frame shown is a frame of
// `run --flight` of the same stream: flight time T is its frame T / frame_ms + 1.
double FlightRun::live_time(std::uint64_t span_ms) {
    news_ = live_->news();
    if (!news_.any)
        return -1;
    if (!playing_) {
        playing_ = true;
        live_ms_ = 0;
        live_span_ = span_ms;
    }
    live_ms_ += span_ms - live_span_;
    live_span_ = span_ms;
    const std::uint64_t step = std::max<u32>(frame_ms_, 1);
    const std::uint64_t newest = std::uint64_t(news_.newest_t * 1000.0 + 1e-6) / step * step;
    if (live_ms_ > newest || newest > live_ms_ + CATCH_UP_BEYOND_MS)
        live_ms_ = newest;
    return double(live_ms_) / 1000.0;
}

std::string FlightRun::cannot_restart() const {
    if (is_udp_flight(opt_.file))
        return "FlightGear's stream is shown as it comes and cannot be restarted here: start the flight again in "
               "FlightGear (the screens follow it)";
    return "";
}

void FlightRun::restart(std::uint64_t span_ms) {
    if (!cannot_restart().empty())
        throw FlightError(2, cannot_restart());
    // JSBSim is stopped by its process id and a fresh one flies the script.
    stop();
    feed_.reset();
    held_.clear();
    told_.clear();
    over_ = false;
    after_end_ = 0;
    flown_to_ = 0;
    paced_frames_ = 0;
    late_sum_ms_ = late_max_ms_ = 0;
    origin_span_ = span_ms;
    try {
        start();
    } catch (const FlightError&) {
        broken_ = std::current_exception();   // said at the next frame: the flight cannot go on
    }
}

template <class Talk> void FlightRun::talk(Talk&& talk) {
    try {
        talk();
    } catch (const FlightError& e) {
        input_closed(e);
    }
}

// JSBSim closes its input socket as it exits: at its script's end it has
// sent its last samples and exits with status 0, which reading the feed to
// its end tells (and a JSBSim that died instead makes the feed throw what
// happened to it). Anything else is the socket's own failure.
void FlightRun::input_closed(const FlightError& e) {
    feed_->read_until(std::numeric_limits<double>::infinity());
    if (!feed_->ended())
        throw e;
    over_ = true;
    std::fprintf(stderr, "panelhost %s: the flight ended at %.2f s (its script's end); JSBSim takes no more "
                         "commands\n", opt_.command, feed_->last_sample_time());
}

// A held JSBSim flies in counts of steps to the next whole quarter second
// past the sample after `t` and holds there. Each count is flown to its
// end before anything more is sent: the cockpit's commands since the last
// count wait for JSBSim to hold and reach it there, just before the next
// count. JSBSim reads its input socket at every step, so a command sent
// while a count runs would land at whichever step JSBSim had reached when it
// came, which depends on how busy the machine is: the same scenario would
// fly a different flight each time (once in ten, a landing off the runway).
// Held like this, it flies the same flight on every machine, step for step.
//
// Only JSBSim's own answer says it holds: asked its time while a count runs
// it answers at the next step, and the samples it sends tell nothing of
// whether it has stopped. Each hold costs a turn or two of JSBSim's input
// loop (it sleeps 10 ms a turn while held): a count a quarter second long,
// not one a frame, keeps a flight of 11 minutes to a minute's work, and a
// command is at most a quarter second late.
//
// A session on the real clock flies JSBSim paced (--realtime), never held.
void FlightRun::fly_to(double t) {
    // The frame at `t` is drawn between the samples either side of it.
    const double need = t + 1.0 / SAMPLES_HZ + 2 * step_s_;
    if (need <= flown_to_)
        return;
    // The samples but the last are in before JSBSim is asked.
    feed_->read_until(flown_to_ - 1.0 / SAMPLES_HZ - 2 * step_s_);
    if (feed_->ended())
        return;
    double from;
    while ((from = input_->flight_time(10)) < flown_to_ - step_s_ / 2) {
    }
    send_waiting();
    const double end = std::ceil(need / HELD_COUNT_S - 1e-9) * HELD_COUNT_S;
    const long steps = std::max(1L, std::lround((end - from) / step_s_));
    input_->iterate(steps);
    flown_to_ = from + double(steps) * step_s_;
}

void FlightRun::command(const std::string& property, double value, bool count) {
    if (step_s_ > 0)
        waiting_.push_back({property, value, count});
    else
        input_->set(property, value, count);
}

void FlightRun::send_waiting() {
    for (const Waiting& w : waiting_)
        input_->set(w.property, w.value, w.count);
    waiting_.clear();
}

// The autopilot flies the ILS on what NAV 1 receives: each reading that
// changed since the last frame is sent (not counted among the commands).
void FlightRun::tell_radios() {
    const RadioReadings& r = feed_->radios();
    const auto& rows = radio_rows();
    told_.resize(rows.size(), std::nan(""));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double v = rows[i].value(r);
        if (v == told_[i])
            continue;
        command(rows[i].property, v, false);
        told_[i] = v;
    }
}

// How long what a command will show is held against the flight: JSBSim,
// paced at 100 samples a second, takes a command within a sample or two; a
// longer hold would hide the aircraft overriding it (the altitude capture
// clearing the vertical speed just set).
constexpr std::uint64_t HOLD_MS = 250;

void FlightRun::key_event(const KeyEvent& e, Variables& vars) {
    // Called from within the module's own call: a failure waits for the
    // next frame's apply() rather than unwinding through the module.
    if (!input_ || broken_)
        return;
    try {
        if (!over_)
            talk([&] { send_commands(e, vars); });
        if (over_ && after_end_++ == 0) {
            const auto& rows = command_rows();
            auto row = std::find_if(rows.begin(), rows.end(), [&](const CommandRow& r) { return r.key == e.id; });
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", e.id);
            const char* name = row != rows.end() ? row->name : hex;
            std::fprintf(stderr, "panelhost %s: key event %s (value %u) came after the flight ended; dropped (and "
                                 "those after it)\n", opt_.command, name, e.value);
        }
    } catch (const FlightError&) {
        broken_ = std::current_exception();
    }
}

void FlightRun::send_commands(const KeyEvent& e, Variables& vars) {
    std::string name;
    bool known = false;
    std::vector<Command> commands = commands_for(e, vars, name, known);
    if (commands.empty()) {
        if (dropped_[name]++ == 0)
            std::fprintf(stderr, "panelhost %s: key event %s (value %u) has no flight-model command; dropped "
                                 "(and its repeats)\n", opt_.command, name.c_str(), e.value);
        return;
    }
    for (const Command& c : commands) {
        command(c.property, c.value, true);
        // What the cockpit will read for it, by the mapping's rule.
        for (const MapRow& row : mapping()) {
            if (c.property != row.property || owned_from_.count(row.var) != 0)
                continue;
            double v;
            if (row.rule == Rule::Linear)
                v = c.value * row.scale + row.offset;
            else if (row.rule == Rule::Angle)
                v = std::fmod(std::fmod(c.value * row.scale + row.offset, 360.0) + 360.0, 360.0);
            else if (row.rule == Rule::Above)
                v = c.value > row.offset ? row.scale : 0;
            else
                continue;
            vars.set_number(row.var, v);
            // Held, JSBSim takes it at the end of the count it is flying.
            std::uint64_t late_ms = step_s_ > 0 ? std::uint64_t(HELD_COUNT_S * 1000) : 0;
            held_[row.var] = {v, span_ms_ + late_ms + HOLD_MS};
        }
    }
}

std::string FlightRun::commands_report() const {
    if (!input_)
        return {};
    std::string r = std::to_string(input_->sent()) + " command(s) sent to JSBSim, " +
                    std::to_string(input_->refused()) + " refused";
    if (!dropped_.empty()) {
        r += "; key events dropped:";
        for (const auto& [name, n] : dropped_)
            r += " " + name + " x" + std::to_string(n);
    }
    if (after_end_ > 0)
        r += "; " + std::to_string(after_end_) + " key event(s) after the flight ended, dropped";
    return r;
}

std::string FlightRun::pacing_report() const {
    if (paced_frames_ == 0)
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "%llu frames, mean %.1f ms late against the real clock, at most %.1f ms",
                  static_cast<unsigned long long>(paced_frames_), late_sum_ms_ / double(paced_frames_), late_max_ms_);
    return text;
}

void FlightRun::stop() {
    input_.reset();
    if (feed_)
        feed_->stop();
}

}  // namespace panelhost::flight
