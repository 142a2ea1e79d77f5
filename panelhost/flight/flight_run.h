// A flight under a scenario: what `panelhost run --flight FILE` adds to a run.
// Before each frame (and click) the feed is asked for the variables at the
// frame's flight time (the scenario's clock since it began) and sets them;
// a variable the scenario sets itself, in its "vars" or in a step, belongs
// to the scenario from then on and the flight leaves it alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/flight/feed.h"
#include "panelhost/flight/jsbsim_input.h"

namespace panelhost::flight {

struct FlightOptions {
    std::string file;      // a JSBSim script (.xml, flown live) or a recorded feed (.csv, replayed)
    std::string jsbsim;    // the program; empty: looked for
    std::string root;      // the folder holding aircraft/
    bool realtime = false;
    // The cockpit's key events fly the aircraft: they become commands on
    // JSBSim's input socket (commands.h), reaching it at the frame's flight
    // time: JSBSim is held and flies each frame's time when the frame asks
    // for it, as fast as both can (with realtime: JSBSim paces itself).
    bool closed_loop = false;
    const char* command = "run";   // the command that flies it, naming it in what it says
    // A live screen (serve): FlightGear's stream is read as it comes and
    // never waited for (live_time() says what is shown of it).
    bool live = false;
};

class FlightRun {
public:
    // Checks the options; starts nothing yet. Throws FlightError.
    FlightRun(const FlightOptions& o, const Scenario& s);
    ~FlightRun();

    // Starts JSBSim or opens the recording and reads its header. Throws FlightError.
    void start();
    // Saves every sample the feed gives as CSV to `out` (call after start).
    void record_to(std::FILE* out) { feed_->record_to(out); }
    // Sets the flight's variables at `span_ms` into the scenario. Throws FlightError.
    void apply(Variables& vars, std::uint64_t span_ms);
    void stop();
    // With closed_loop: a key event the module or a mouse area sent, turned
    // into commands to JSBSim. What the aircraft's variables will show for
    // them shows at once and until the flight agrees (at most a quarter of a second), as
    // the simulator's own key events do. Never waits. After the flight's
    // script has ended (JSBSim's normal end), key events are said and dropped;
    // a JSBSim that has died stops the run at the next frame (FlightError).
    void key_event(const KeyEvent& e, Variables& vars);
    // Closing words: commands sent, refused, key events dropped.
    std::string commands_report() const;

    bool ended() const { return feed_ && feed_->ended(); }
    // With --realtime: how late the frames' values were ready against the
    // real clock (from the first frame), e.g. "2182 frames, mean 0.4 ms late,
    // at most 3.1 ms".
    std::string pacing_report() const;
    double last_sample_time() const { return feed_ ? feed_->last_sample_time() : 0; }

    // The flight time the variables were last set at (s); negative before
    // any were (a stream that has sent nothing yet).
    double shown_time() const { return shown_s_; }
    // Read as it comes (`live` with udp:PORT): what the stream has sent; null otherwise.
    const StreamNews* stream_news() const { return live_ ? &news_ : nullptr; }
    // The flight from its beginning again, flight time 0 at `span_ms`: a
    // recording from its first sample, JSBSim stopped and a fresh one
    // started on its script. A stream cannot (empty: why). A failure to start
    // again stops the run at the next frame (FlightError).
    std::string cannot_restart() const;
    void restart(std::uint64_t span_ms);

private:
    FlightOptions opt_;
    std::map<u32, std::uint64_t> owned_from_;   // variable -> span from which the scenario sets it
    std::unique_ptr<Feed> feed_;
    std::vector<VarSetting> values_;
    std::chrono::steady_clock::time_point origin_{};
    double late_sum_ms_ = 0, late_max_ms_ = 0;
    std::uint64_t paced_frames_ = 0;
    std::unique_ptr<JsbsimInput> input_;
    struct Held {
        double value;
        std::uint64_t until_ms;
    };
    std::map<u32, Held> held_;
    std::uint64_t span_ms_ = 0;
    std::map<std::string, std::size_t> dropped_;   // key event name -> times
    std::exception_ptr broken_;   // JSBSim failed while a key event was sent
    void send_commands(const KeyEvent& e, Variables& vars);
    // JSBSim's input closed under a command: its script's end (the flight
    // over, JSBSim gone with status 0) or its death (throws why).
    template <class Talk> void talk(Talk&& talk);
    void input_closed(const FlightError& e);
    bool over_ = false;                  // the script has ended: JSBSim takes no more commands
    std::size_t after_end_ = 0;          // key events that came after it
    void tell_radios();
    std::vector<double> told_;   // per radio row: the value last sent
    // Held JSBSim (closed loop, not paced): its time step, and the flight
    // time it will at least have reached by the steps asked of it.
    double step_s_ = 0;
    double flown_to_ = 0;
    void fly_to(double t);
    // Commands to JSBSim: sent at once when it flies on its own, and when
    // held, kept until it holds at the end of the steps it was asked for.
    struct Waiting {
        std::string property;
        double value;
        bool count;
    };
    std::vector<Waiting> waiting_;
    void command(const std::string& property, double value, bool count);
    void send_waiting();
    // Read as it comes.
    LiveSource* live_ = nullptr;   // the feed's source
    StreamNews news_;
    bool playing_ = false;         // the stream's first sample has been shown
    std::uint64_t live_ms_ = 0, live_span_ = 0;
    double live_time(std::uint64_t span_ms);
    u32 frame_ms_;
    double shown_s_ = -1;
    std::uint64_t origin_span_ = 0;   // the span at which flight time 0 was (a restart moves it)
};

// A started flight as a session's input: its variables are set just before
// each frame, click, hold and key event, at the session's clock (a held
// JSBSim flies up to it there). With `by_key_events` the cockpit's key
// events fly it: the host hands each to it as the module sends it, and
// fly() takes those of the pilot's own controls.
class FlightInput : public Input {
public:
    FlightInput(FlightRun& flight, Host& host, bool by_key_events);
    void at(Session& s) override { flight_.apply(s.host().vars(), s.span_ms()); }
    void fly(const KeyEvent& e) { flight_.key_event(e, host_.vars()); }
    FlightRun& flight() { return flight_; }

private:
    FlightRun& flight_;
    Host& host_;
};

// True when `file` names a recorded feed rather than a script.
bool is_recording(const std::string& file);

// Why a command line's scenario and flight look swapped or misplaced (a
// JSBSim script or a recording given as the scenario, a scenario given to
// --flight), with the line that was meant; empty when they look right.
// `command` is "run" or "serve".
std::string misplaced_files(const std::string& command, const std::string& scenario, const std::string& flight);

}  // namespace panelhost::flight
