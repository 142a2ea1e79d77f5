/*
 * Runs a scenario through a Host and can write what happened back out as scenario text.
 * prepare_scenario readies the host, then Session::run asks a driver such as ScenarioInput for
 * work before each frame until it has none left. Variables, clicks, keys, waits and frames all go
 * through Session, which applies them to the host, moves virtual time on and tells its outputs.
 * ScenarioRecorder takes the same events as steps and spools them to a temporary file through
 * SpillFile, so a long session does not pile up in memory.
 */
#include <unistd.h>
#include "panelhost/core/session.h"

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <thread>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/system.h"
#include "panelhost/core/trace.h"

namespace panelhost {

void apply_setting(Variables& vars, const VarSetting& v) {
    switch (v.carry) {
    case Carry::Number: vars.set_number(v.id, v.number); break;
    case Carry::Bits: vars.set_bits(v.id, v.bits); break;
    case Carry::Text: vars.set_text(v.id, v.text); break;
    }
}

// Installs exactly what s.gauges lists, so a scenario that leaves "gauges" out must have been
// through check_scenario first. Clock and variables are set before start(), so the module's start
// routine already sees them.
void prepare_scenario(Host& host, const Scenario& s) {
    // The module looks for its window in its start routine: the window must
    // exist before start().
    sys::set_host_window(s.host_window);
    host.set_clock(s.clock_ms);
    for (const auto& v : s.vars)
        apply_setting(host.vars(), v);
    host.start();
    for (const auto& g : s.gauges)
        host.install(g);
}

std::chrono::steady_clock::duration RealClock::length(double ms) const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(ms / speed_));
}

// Turns virtual time into a wall-clock deadline, counted from an anchor pair (start_time_,
// start_span_). With speed 2 and an anchor at span 100, span 1200 is due 1100 / 2 = 550 ms after
// start_time_. The first call sets the anchor and returns now, so it causes no sleep. When
// restart_after_ is set and the caller is later than that, the anchor moves to now and the lost
// time is dropped. span_ms must not fall below start_span_, as the subtraction is unsigned.
RealClock::Time RealClock::due(std::uint64_t span_ms, Time now) {
    if (!started_ || (restart_after_ && now > start_time_ + length(double(span_ms - start_span_)) + *restart_after_)) {
        started_ = true;
        start_time_ = now;
        start_span_ = span_ms;
    }
    return start_time_ + length(double(span_ms - start_span_));
}

void RealClock::set_speed(double speed) {
    // A new speed needs a new anchor, or the time already played would be rescaled too: after 10 s
    // at speed 1, a change to 2 would put the deadline 5 s after the start, well in the past, and
    // frames would rush by unslept.
    if (speed != speed_)
        started_ = false;
    speed_ = speed;
}

Pacer real_clock_pacer(double speed) {
    // The real clock starts with the first frame, after the module has
    // started and loaded its call-outs.
    return [clock = RealClock(speed)](std::uint64_t span_ms) mutable {
        // A deadline already past returns at once, so late frames catch up with the schedule. The
        // lambda is mutable because due() updates the clock it owns.
        std::this_thread::sleep_until(clock.due(span_ms, std::chrono::steady_clock::now()));
    };
}

Session::Session(Host& host, u32 clock_ms, u32 frame_ms)
    : host_(host), start_ms_(clock_ms), now_(clock_ms), frame_ms_(frame_ms) {}

void Session::remove_output(Output* o) {
    // Drops the pointer without deleting the output; one that is not registered is ignored. Not to
    // be called from an output's own callback, since the notifying loops are walking outputs_
    // then.
    std::erase(outputs_, o);
}

void Session::pace() {
    if (pacer_)
        pacer_(span_ms_);
    for (Input* i : inputs_)
        i->at(*this);
}

void Session::set_vars(const std::vector<VarSetting>& vars) {
    for (const auto& v : vars)
        apply_setting(host_.vars(), v);
    for (Output* o : outputs_)
        o->vars(vars);
}

ClickResult Session::click(const Click& c) {
    pace();
    host_.set_clock(now_);
    ClickResult r = host_.click(c);
    trace::click_line(line_, c, r);
    ++clicks_;
    for (Output* o : outputs_)
        o->click(c, r, line_);
    return r;
}

void Session::key(const KeyEvent& e) {
    pace();
    host_.set_clock(now_);
    if (host_.on_key_event)
        host_.on_key_event(e);
    trace::key_line(line_, e);
    for (Output* o : outputs_)
        o->key(e, line_);
}

// Does not sleep itself: the longer span_ms_ makes the next click, key or frame wait in pace().
// now_ wraps at 32 bits (4294967290 + 10 gives 4), which is why pacing goes by the span and not by
// now_.
void Session::wait(u32 ms) {
    now_ += ms;   // wraps like the real clock
    span_ms_ += ms;
    host_.set_clock(now_);
    for (Output* o : outputs_)
        o->wait(ms);
}

const FrameResult& Session::frame() {
    pace();
    host_.set_clock(now_);
    const FrameResult& f = host_.frame();
    trace::frame_line(line_, f, trace_only_.empty() ? nullptr : &trace_only_);
    ++frames_;
    // Time moves after the host has drawn: from clock 0 with 55 ms frames, the first frame runs at
    // 0 and the second at 55. Outputs are called with the session's time already advanced but the
    // host's clock still at this frame's time.
    now_ += frame_ms_;
    span_ms_ += frame_ms_;
    for (Output* o : outputs_)
        o->frame(f, line_);
    host_.set_clock(now_);
    return f;
}

// The other inputs get their turn even when the driver has finished, but no frame follows then.
// Whoever calls step() directly instead of run() must call end() too.
bool Session::step(Input& driver) {
    bool more = driver.before_frame(*this);
    for (Input* i : inputs_)
        i->before_frame(*this);
    if (!more)
        return false;
    frame();
    return true;
}

void Session::end() {
    for (Output* o : outputs_)
        o->end(*this);
}

void Session::run(Input& driver) {
    while (step(driver)) {
    }
    end();
}

// Carries out steps until one needs a frame, and keeps its place between calls. For a step of 3
// frames it returns true three times, with frames_left_ going 2, 1, 0; the fourth call finds 0 and
// moves on to the next step. A step of 0 frames is passed over in the same call.
bool ScenarioInput::before_frame(Session& session) {
    while (step_ < s_.steps.size()) {
        const Step& step = s_.steps[step_];
        switch (step.kind) {
        case StepKind::Frames:
            if (!in_frames_) {
                in_frames_ = true;
                frames_left_ = step.frames;
            }
            if (frames_left_ > 0) {
                --frames_left_;
                return true;
            }
            in_frames_ = false;
            break;
        case StepKind::Vars: session.set_vars(step.vars); break;
        case StepKind::Click:
        case StepKind::Hold: session.click(step.click); break;
        case StepKind::WaitMs: session.wait(step.wait_ms); break;
        case StepKind::Key: session.key(step.key); break;
        }
        ++step_;
    }
    return false;
}

SpillFile::SpillFile() : file_(std::tmpfile()) {
    // Throwing here means the destructor does not run, so fclose never gets a null file.
    if (file_ == nullptr)
        throw std::runtime_error("cannot make a temporary file for the session's recording: " +
                                 std::string(std::strerror(errno)) + "; TMPDIR names where it goes");
}

SpillFile::~SpillFile() {
    std::fclose(file_);
}

void SpillFile::append(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw std::runtime_error("cannot write the session's recording to its temporary file: " +
                                 std::string(std::strerror(errno)));
    size_ += text.size();
}

std::string SpillFile::read() const {
    std::string text(size_, '\0');
    bool ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fread(text.data(), 1, text.size(), file_) == text.size();
    // Appending goes on at the end whatever was read.
    ok = std::fseek(file_, 0, SEEK_END) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot read back the session's recording from its temporary file: " +
                                 std::string(std::strerror(errno)));
    return text;
}

// The flush makes buffered text visible through the descriptor. The caller owns the descriptor and
// must close it. It shares its file offset with file_, so read by position (pread) rather than by
// moving the offset.
int SpillFile::reader() const {
    int fd = std::fflush(file_) == 0 ? ::dup(::fileno(file_)) : -1;
    if (fd < 0)
        throw std::runtime_error("cannot read back the session's recording from its temporary file: " +
                                 std::string(std::strerror(errno)));
    return fd;
}

void ScenarioRecorder::frame(const FrameResult&, const std::string&) {
    // Frames are just counted here; put() or json() turns the run into a single step.
    ++frames_;
}

void ScenarioRecorder::click(const Click& c, const ClickResult&, const std::string&) {
    Step s;
    s.kind = c.hold ? StepKind::Hold : StepKind::Click;
    s.click = c;
    put(s);
}

void ScenarioRecorder::vars(const std::vector<VarSetting>& v) {
    Step s;
    s.kind = StepKind::Vars;
    s.vars = v;
    put(s);
}

void ScenarioRecorder::key(const KeyEvent& e, const std::string&) {
    Step s;
    s.kind = StepKind::Key;
    s.key = e;
    put(s);
}

void ScenarioRecorder::wait(u32 ms) {
    Step s;
    s.kind = StepKind::WaitMs;
    s.wait_ms = ms;
    put(s);
}

namespace {

nlohmann::ordered_json setting_value(const VarSetting& v) {
    switch (v.carry) {
    case Carry::Bits: return {{"bits", v.bits}};
    case Carry::Text: return {{"text", v.text}};
    case Carry::Number: break;
    }
    // JSON has no NaN or infinity, and dump() would write them as null, so they go out as strings.
    if (std::isnan(v.number))
        return "NaN";
    if (std::isinf(v.number))
        return v.number > 0 ? "Infinity" : "-Infinity";
    return v.number;
}

nlohmann::ordered_json settings(const std::vector<VarSetting>& vars) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // An id set twice keeps its first place but takes the last value, the one left standing after
    // applying them in order.
    for (const auto& v : vars)
        j[var_id_string(v.id)] = setting_value(v);
    return j;
}

}  // namespace

std::string setting_json(const VarSetting& v) {
    return setting_value(v).dump();
}

namespace {

// One step, one line of the recorded scenario.
std::string step_line(const Step& s) {
    switch (s.kind) {
    case StepKind::Frames: return nlohmann::ordered_json{{"frames", s.frames}}.dump();
    case StepKind::Vars: return nlohmann::ordered_json{{"vars", settings(s.vars)}}.dump();
    case StepKind::WaitMs: return nlohmann::ordered_json{{"wait_ms", s.wait_ms}}.dump();
    case StepKind::Key:
        return nlohmann::ordered_json{{"key", {{"id", var_id_string(s.key.id)}, {"value", s.key.value}}}}.dump();
    case StepKind::Click:
    case StepKind::Hold: break;
    }
    nlohmann::ordered_json c = {{"gauge", s.click.gauge}, {"area", s.click.area}};
    if (s.click.hold)
        c["repeats"] = s.click.repeats;
    if (s.click.has_point) {
        c["x"] = s.click.x;
        c["y"] = s.click.y;
    }
    return nlohmann::ordered_json{{step_kind_name(s.kind), c}}.dump();
}

const char* step_separator(bool first) {
    return first ? "\n    " : ",\n    ";
}

Step frames_step(u32 frames) {
    Step s;
    s.kind = StepKind::Frames;
    s.frames = frames;
    return s;
}

}  // namespace

// Writes the pending frames first, so three frames and a click become a frames step of 3, then the
// click. frames_ is cleared before the inner call, which would otherwise recurse without end.
void ScenarioRecorder::put(const Step& s) {
    if (frames_ > 0) {
        u32 frames = frames_;
        frames_ = 0;
        put(frames_step(frames));
    }
    steps_.append(step_separator(!any_) + step_line(s));
    any_ = true;
}

// Adds the pending frames to the text without touching the recorder, so it can be called in
// mid-session and recording goes on unchanged.
std::string ScenarioRecorder::json(const std::string& description) const {
    nlohmann::ordered_json j;
    j["description"] = description;
    j["gauges"] = setup_.gauges;
    j["clock_ms"] = setup_.clock_ms;
    j["frame_ms"] = setup_.frame_ms;
    j["host_window"] = setup_.host_window;
    j["vars"] = settings(setup_.vars);
    // One step a line: a recorded session can be read and edited by hand.
    std::string out = "{\n";
    for (auto it = j.begin(); it != j.end(); ++it)
        out += "  " + nlohmann::ordered_json(it.key()).dump() + ": " + it->dump() + ",\n";
    out += "  \"steps\": [" + steps_.read();
    if (frames_ > 0)
        out += step_separator(!any_) + step_line(frames_step(frames_));
    // With no steps at all the list closes on the same line, as "[]".
    out += any_ || frames_ > 0 ? "\n  ]" : "]";
    return out + "\n}\n";
}

}  // namespace panelhost
