// The live session's driver: the session input the viewers steer. Before
// each frame it applies what viewers asked for (clicks, held buttons,
// variable edits, the flying controls), plays the scenario if one was given,
// sets the simulator's stand-in answers to the key events the panel sent,
// and paces the frames to the real clock at the chosen speed, holding them
// while paused. It waits on the frame thread; the requests come from the
// server's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panelhost/core/session.h"
#include "panelhost/serve/server.h"

namespace panelhost::serve {

using Clock = std::chrono::steady_clock;

// A viewer's request for the frame thread, parsed and checked.
struct Command {
    enum Kind { Vars, Click, Press, Release, Left, Fly, Restart } kind = Vars;
    ViewerId viewer = 0;
    long long seq = -1;   // answered with an ack (or an error) when >= 0
    std::vector<VarSetting> vars;
    panelhost::Click click;
    std::vector<KeyEvent> fly;   // the pilot's hands on the page's controls
};

// Why a live flight refuses pause and speed: JSBSim flies on the real clock;
// and a FlightGear stream, shown as it comes.
inline constexpr char FLIGHT_CANNOT_PAUSE[] = "a live flight runs on the real clock: it cannot pause";
inline constexpr char FLIGHT_SPEED_IS_ONE[] = "a live flight runs on the real clock: its speed is 1";
inline constexpr char STREAM_CANNOT_PAUSE[] =
    "FlightGear's stream is shown as it comes, on the real clock: it cannot pause";
inline constexpr char STREAM_SPEED_IS_ONE[] = "FlightGear's stream is shown as it comes, on the real clock: its speed is 1";

// What the driver says to one viewer (an ack, an error), as JSON text.
using Reply = std::function<void(ViewerId, const std::string&)>;

class Driver : public Input, public Output {
public:
    struct Options {
        const Scenario* scenario = nullptr;   // played live; null: the panel idles
        u32 frame_ms = 55;
        // With a flight: the key events of the page's controls go here, and
        // the flight answers the key events (no stand-in answers); it runs on
        // the real clock, so it cannot pause or change speed. Null: the
        // controls are refused.
        std::function<void(const KeyEvent&)> fly;
        // A recorded flight replayed: it sets the aircraft's variables on the
        // session's clock, so it pauses and changes speed with the page, and
        // it cannot answer the cockpit's key events (logged, not flown; no
        // stand-in answers: the recording owns what they would set).
        bool replayed = false;
        // FlightGear's stream, shown as it comes: on the real clock (no pause,
        // no speed) and, like a recording, answering nothing of the cockpit.
        bool streamed = false;
        // With a flight: starts it again from its beginning (on the frame
        // thread, before the frame that shows it). Null: no flight.
        std::function<void(Session&)> restart_flight;
        // Why the panel's source cannot restart (a live stream); empty: it can.
        std::string cannot_restart;
    };
    Driver(Host& host, Options options, Reply reply);

    // Any thread.
    // Queues a request for the next frame; false when too many wait (it is dropped).
    bool push(Command c);
    // Each returns why it is refused, or empty.
    std::string pause(bool paused);
    std::string speed(double speed);
    // Why the frames cannot pause (nor advance) or change speed, or empty.
    const char* cannot_pause() const;
    const char* cannot_change_speed() const;
    std::string advance();   // one frame while paused; why it is refused, or empty
    // The state changed (paused, speed, night, the scenario): said to the
    // viewers by the frame thread, once a frame at most.
    void note_state();
    void stop();      // ends the session at the next frame
    // Wakes the frame thread to do `work` as soon as it is free (the picture
    // a viewer is due now).
    void poke();
    bool flying() const { return options_.fly != nullptr; }
    bool replaying() const { return options_.replayed; }
    bool streaming() const { return options_.streamed; }
    // The frames follow the real clock: they cannot pause or change speed.
    bool real_clock() const { return flying() || streaming(); }
    // Why "restart" is refused, or empty: the scenario and the flight start
    // again from their beginning at the next frame.
    std::string cannot_restart() const;

    struct State {
        bool paused = false;
        double speed = 1;
        const char* scenario = "none";   // "none", "playing", "done"
        u32 frame = 0, clock_ms = 0;     // the last frame run
    };
    State state() const;
    // Called (on the frame thread or the asking thread) when paused, speed or
    // the scenario's state changed.
    std::function<void()> state_changed;
    // Done on the frame thread when poked.
    std::function<void()> work;

    // Frame thread.
    bool before_frame(Session& s) override;
    void frame(const FrameResult& f, const std::string& line) override;
    void click(const panelhost::Click& c, const ClickResult& r, const std::string& line) override;

private:
    void apply(Session& s, Command& c);
    void restart(Session& s);
    bool read_only() const { return replaying() || streaming(); }

    Host& host_;
    Options options_;
    Reply reply_;
    std::unique_ptr<ScenarioInput> scenario_;

    // Shared between the threads.
    mutable std::mutex m_;
    std::condition_variable wake_;
    std::deque<Command> commands_;
    bool paused_ = false, stopping_ = false, poked_ = false, state_due_ = false;
    unsigned advance_ = 0;   // frames asked for while paused
    Clock::time_point state_said_{};
    bool scenario_done_ = false;
    double speed_ = 1.0;
    u32 frame_ = 0, clock_ms_ = 0;

    // Frame thread only.
    RealClock clock_;
    bool acted_ = false;   // a viewer clicked or edited since the last frame: run it as soon as may be
    std::optional<panelhost::Click> held_;
    ViewerId held_by_ = 0;
    bool held_repeats_ = false;
    std::vector<std::pair<ViewerId, long long>> acks_;   // applied since the last frame, acknowledged with the next
    std::vector<VarSetting> answers_;   // the simulator's answers to key events, set before the next frame
};

// The trace and the scenario of what was done, for the Record button: both
// kept in temporary files (a long session does not grow in memory), read
// from the server's thread while the frame thread writes.
class Recording : public Output {
public:
    explicit Recording(const Scenario& setup) : recorder_(setup) {}
    void frame(const FrameResult& f, const std::string& line) override;
    void click(const panelhost::Click& c, const ClickResult& r, const std::string& line) override;
    void vars(const std::vector<VarSetting>& v) override;
    void wait(u32 ms) override;
    // The scenario and the trace at one moment. Throws std::runtime_error.
    std::pair<std::string, std::string> read() const;
    // The scenario, and the trace's length, at one moment (the trace's first
    // that many bytes are what the scenario replays to). Throws std::runtime_error.
    std::pair<std::string, std::uint64_t> scenario() const;
    std::uint64_t trace_bytes() const;
    // Writes the trace's first `bytes` bytes to `write` in pieces, without
    // holding up the frames: only the file's descriptor is taken under the
    // lock. False when `write` stopped or the file could not be read.
    bool copy_trace(std::uint64_t bytes, const std::function<bool(const char*, std::size_t)>& write) const;

private:
    mutable std::mutex m_;
    SpillFile trace_;
    ScenarioRecorder recorder_;
};

}  // namespace panelhost::serve
