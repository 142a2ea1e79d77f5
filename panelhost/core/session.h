// A panel session: the module running frame after frame on a clock, with
// inputs that change the panel between frames (a scenario's steps, live clicks
// and variable edits, a flight) and outputs that take what each frame and
// click answered (the trace, pictures, the live page). It is the one place
// where inputs meet outputs: a command plugs in the ones it offers and runs it.
//
// The clock. The session's clock always reads the time at which the next
// frame will run; a frame runs at it and moves it on by the frame interval;
// clicks happen at it, between frames; a wait moves it on without a frame. It
// is the module's 32-bit millisecond count and wraps past 2^32. A pacer
// decides when, in real time, each frame runs: at once (a virtual clock) or
// when as much real time has passed as the clock has moved on.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"

namespace panelhost {

class Session;

// Something that changes the panel. Asked before every frame, at the clock
// the frame will run at, to make its changes through the session (set
// variables, click, wait). Returns false when it wants no more frames (a
// scenario at its end); a session runs while its driving input wants frames.
class Input {
public:
    virtual ~Input() = default;
    virtual bool before_frame(Session&) { return true; }
    // Just before each frame, click, hold and key event runs, once the pacer
    // has let it: an input whose values follow the clock (a flight) sets them here.
    virtual void at(Session&) {}
};

// Something that takes what the session did.
class Output {
public:
    virtual ~Output() = default;
    // After each frame, with its trace line (JSON, no newline).
    virtual void frame(const FrameResult&, const std::string& /*line*/) {}
    // After each click or hold, with its trace line.
    virtual void click(const Click&, const ClickResult&, const std::string& /*line*/) {}
    // After variables were set between frames.
    virtual void vars(const std::vector<VarSetting>&) {}
    // After the clock moved on without frames.
    virtual void wait(u32 /*ms*/) {}
    // After a key event the pilot's own controls sent (a scenario's "key"), with its trace line.
    virtual void key(const KeyEvent&, const std::string& /*line*/) {}
    // After the last frame, before the module's end routine.
    virtual void end(const Session&) {}
};

// Paces the frames: called before each frame, click and hold with the
// clock's advance since the session began (unwrapped). The virtual clock
// returns at once.
using Pacer = std::function<void(std::uint64_t span_ms)>;

// The real clock frames are paced to: a moment is due when as much real
// time has passed, divided by the speed, as the session's clock has moved on
// since the count began (at the first moment asked about). With
// `restart_after`, a moment found later than that past its time starts the
// count again from it (a stall is not caught up on).
class RealClock {
public:
    using Time = std::chrono::steady_clock::time_point;
    explicit RealClock(double speed = 1.0, std::optional<std::chrono::milliseconds> restart_after = std::nullopt)
        : speed_(speed), restart_after_(restart_after) {}
    // When the moment `span_ms` into the session is due, `now` being the real time.
    Time due(std::uint64_t span_ms, Time now);
    // The real time `ms` of the session's clock take at the speed.
    std::chrono::steady_clock::duration length(double ms) const;
    void set_speed(double speed);   // the count starts again at the next moment
    double speed() const { return speed_; }
    void restart() { started_ = false; }   // after a pause

private:
    double speed_;
    std::optional<std::chrono::milliseconds> restart_after_;
    bool started_ = false;
    Time start_time_{};
    std::uint64_t start_span_ = 0;
};

// A pacer on the real clock: frame k runs when as much real time has passed
// as the clock has moved on since the first frame, divided by `speed`.
Pacer real_clock_pacer(double speed = 1.0);

class Session {
public:
    // `host` has its module started and its gauges installed (prepare_scenario).
    Session(Host& host, u32 clock_ms, u32 frame_ms);

    Host& host() { return host_; }
    u32 clock() const { return now_; }
    u32 frame_ms() const { return frame_ms_; }
    std::uint64_t span_ms() const { return span_ms_; }
    u32 frames() const { return frames_; }
    u32 clicks() const { return clicks_; }
    u32 start_ms() const { return start_ms_; }

    // Inputs asked before every frame after the driver (run), in the order added.
    void add_input(Input* i) { inputs_.push_back(i); }
    void add_output(Output* o) { outputs_.push_back(o); }
    void remove_output(Output* o);
    void set_pacer(Pacer p) { pacer_ = std::move(p); }
    // Not empty: the frames' trace lines hold these gauges' elements alone.
    void trace_only(std::vector<std::string> gauges) { trace_only_ = std::move(gauges); }

    // What inputs do between frames.
    void set_vars(const std::vector<VarSetting>& vars);
    ClickResult click(const Click& c);   // throws HostError for an unknown gauge or area
    void wait(u32 ms);
    // A key event from the pilot's own controls, not through a gauge: handed
    // to whatever answers the module's key events (the flight model).
    void key(const KeyEvent& e);

    // One frame at the clock, handed to every output.
    const FrameResult& frame();

    // Asks `driver` (and then each input added) before every frame, and runs
    // the frame, until the driver wants no more frames; then tells every
    // output the session has ended.
    void run(Input& driver);
    // The same a moment at a time, for a caller that keeps its own time (a
    // page's animation): asks `driver` and the inputs, then runs one frame;
    // false, no frame run, once the driver wants no more. end() then tells
    // every output the session has ended.
    bool step(Input& driver);
    void end();

private:
    void pace();

    Host& host_;
    u32 start_ms_;
    u32 now_;
    u32 frame_ms_;
    std::uint64_t span_ms_ = 0;
    u32 frames_ = 0;
    u32 clicks_ = 0;
    std::vector<Input*> inputs_;
    std::vector<Output*> outputs_;
    std::vector<std::string> trace_only_;
    Pacer pacer_;
    std::string line_;   // reused: a line allocates nothing once the buffer has grown
};

// A scenario's steps as an input: before each frame it plays the steps up to
// the next frame; after the last frame, the steps that follow it.
class ScenarioInput : public Input {
public:
    explicit ScenarioInput(const Scenario& s) : s_(s) {}
    bool before_frame(Session& s) override;
    bool finished() const { return step_ >= s_.steps.size(); }

private:
    const Scenario& s_;
    std::size_t step_ = 0;
    u32 frames_left_ = 0;   // of the current frames step
    bool in_frames_ = false;
};

// The trace as lines handed to a function (a file, standard output, a buffer).
class TraceOutput : public Output {
public:
    explicit TraceOutput(std::function<void(const std::string&)> write) : write_(std::move(write)) {}
    void frame(const FrameResult&, const std::string& line) override { write_(line); }
    void click(const Click&, const ClickResult&, const std::string& line) override { write_(line); }
    void key(const KeyEvent&, const std::string& line) override { write_(line); }

private:
    std::function<void(const std::string&)> write_;
};

// Host window, variables, start routine, gauges: everything before the
// steps. Leaves the clock at the scenario's clock_ms.
void prepare_scenario(Host& host, const Scenario& s);

// Sets one variable as a scenario gives it.
void apply_setting(Variables& vars, const VarSetting& v);

// What a session did, kept as a scenario that `panelhost run` replays to the
// same trace: the set-up it started from, then its frames (runs of frames
// merged), variable settings, clicks and waits in order.
// Text appended as it comes and read back whole, kept in an unnamed
// temporary file rather than in memory: what a live session records grows
// with every frame, for as long as the session runs.
class SpillFile {
public:
    SpillFile();   // throws std::runtime_error naming the cause
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    void append(const std::string& text);   // throws std::runtime_error
    std::string read() const;               // throws std::runtime_error
    std::uint64_t size() const { return size_; }
    // A descriptor of its own for the file, everything appended so far
    // written to it: read with pread while appending goes on. The caller
    // closes it. Throws std::runtime_error.
    int reader() const;

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

class ScenarioRecorder : public Output {
public:
    // `setup` gives the gauges, clock, frame interval, host window and the
    // variables set before the start; its steps are not used.
    explicit ScenarioRecorder(const Scenario& setup) : setup_(setup) {}
    void frame(const FrameResult&, const std::string&) override;
    void click(const Click& c, const ClickResult&, const std::string&) override;
    void vars(const std::vector<VarSetting>& v) override;
    void wait(u32 ms) override;
    void key(const KeyEvent& e, const std::string&) override;
    // The scenario as JSON text.
    std::string json(const std::string& description) const;

private:
    void put(const Step& s);

    Scenario setup_;
    SpillFile steps_;   // the steps written so far, each after its separator
    bool any_ = false;  // a step is written
    u32 frames_ = 0;    // frames run since the last step written: one "frames" step, written before the next
};

// A variable's value as a scenario writes it: a number, {"bits": n} or {"text": "..."}.
std::string setting_json(const VarSetting& v);

}  // namespace panelhost
