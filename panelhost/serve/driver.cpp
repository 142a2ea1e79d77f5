#include "panelhost/serve/driver.h"

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "panelhost/serve/answers.h"
#include "panelhost/serve/messages.h"

namespace panelhost::serve {

using json = nlohmann::ordered_json;

namespace {

// A viewer sending faster than the frames run is refused, not queued
// without end.
constexpr std::size_t MOST_WAITING = 1000;

// A frame found this late past its time starts the count again: after a
// stall the frames go on at the real clock rather than racing to catch up.
constexpr std::chrono::milliseconds RESTART_AFTER{250};

}  // namespace

Driver::Driver(Host& host, Options options, Reply reply)
    : host_(host), options_(std::move(options)), reply_(std::move(reply)), clock_(1.0, RESTART_AFTER) {
    if (options_.scenario != nullptr)
        scenario_ = std::make_unique<ScenarioInput>(*options_.scenario);
    else
        scenario_done_ = true;
}

bool Driver::push(Command c) {
    {
        std::lock_guard lock(m_);
        if (c.kind != Command::Left && commands_.size() >= MOST_WAITING)
            return false;
        commands_.push_back(std::move(c));
    }
    wake_.notify_all();
    return true;
}

const char* Driver::cannot_pause() const {
    return flying() ? FLIGHT_CANNOT_PAUSE : streaming() ? STREAM_CANNOT_PAUSE : "";
}

const char* Driver::cannot_change_speed() const {
    return flying() ? FLIGHT_SPEED_IS_ONE : streaming() ? STREAM_SPEED_IS_ONE : "";
}

// Each that changes nothing says nothing.
std::string Driver::pause(bool paused) {
    if (real_clock())
        return cannot_pause();
    {
        std::lock_guard lock(m_);
        if (paused_ == paused)
            return "";
        paused_ = paused;
        state_due_ = true;
        if (!paused)
            advance_ = 0;
    }
    wake_.notify_all();
    return "";
}

std::string Driver::speed(double speed) {
    if (real_clock())
        return cannot_change_speed();
    {
        std::lock_guard lock(m_);
        if (speed_ == speed)
            return "";
        speed_ = speed;
        state_due_ = true;
    }
    wake_.notify_all();
    return "";
}

std::string Driver::advance() {
    {
        std::lock_guard lock(m_);
        if (!paused_)
            return "\"advance\" runs one frame while paused; the frames are running (pause first)";
        if (advance_ >= MOST_WAITING)
            return "too many frames asked for at once; this one is dropped";
        ++advance_;
    }
    wake_.notify_all();
    return "";
}

void Driver::note_state() {
    {
        std::lock_guard lock(m_);
        state_due_ = true;
    }
    wake_.notify_all();
}

void Driver::stop() {
    {
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    wake_.notify_all();
}

void Driver::poke() {
    {
        std::lock_guard lock(m_);
        poked_ = true;
    }
    wake_.notify_all();
}

std::string Driver::cannot_restart() const {
    if (!options_.cannot_restart.empty())
        return options_.cannot_restart;
    if (options_.scenario == nullptr && !options_.restart_flight)
        return "nothing to restart: the panel idles (serve a scenario or a flight to restart it)";
    return "";
}

// The scenario from its first step, its starting values set again, and the
// flight from its beginning. The module itself runs on: its gauges keep what
// they hold, as in the simulator when a flight is reset under the panel.
void Driver::restart(Session& s) {
    if (options_.restart_flight)
        options_.restart_flight(s);
    held_.reset();
    answers_.clear();
    if (options_.scenario != nullptr) {
        s.set_vars(options_.scenario->vars);
        scenario_ = std::make_unique<ScenarioInput>(*options_.scenario);
        std::lock_guard lock(m_);
        scenario_done_ = false;
        state_due_ = true;
    }
}

Driver::State Driver::state() const {
    std::lock_guard lock(m_);
    State s;
    s.paused = paused_;
    s.speed = speed_;
    s.scenario = options_.scenario == nullptr ? "none" : scenario_done_ ? "done" : "playing";
    s.frame = frame_;
    s.clock_ms = clock_ms_;
    return s;
}

void Driver::apply(Session& s, Command& c) {
    try {
        switch (c.kind) {
        case Command::Vars: s.set_vars(c.vars); break;
        case Command::Click: s.click(c.click); break;
        case Command::Press:
            held_ = c.click;
            held_by_ = c.viewer;
            {
                auto areas = Host::mouse_areas(host_.gauge(c.click.gauge));
                held_repeats_ = (areas.at(c.click.area).rect->flags & MOUSE_REPEAT_BIT) != 0;
            }
            s.click(c.click);
            break;
        case Command::Release:
            if (held_by_ == c.viewer)
                held_.reset();
            break;
        case Command::Left:
            if (held_by_ == c.viewer)
                held_.reset();
            return;
        case Command::Fly:
            for (const KeyEvent& e : c.fly)
                options_.fly(e);
            break;
        case Command::Restart: restart(s); break;
        }
    } catch (const std::exception& e) {
        reply_(c.viewer, reply_text("error", c.seq, e.what()));
        return;
    }
    if (c.seq >= 0)
        acks_.emplace_back(c.viewer, c.seq);
}

bool Driver::before_frame(Session& s) {
    bool repeat_held = held_.has_value() && held_repeats_;
    for (;;) {
        std::deque<Command> todo;
        bool go = false;
        {
            std::unique_lock lock(m_);
            if (stopping_)
                return false;
            if (poked_) {
                poked_ = false;
                lock.unlock();
                if (work)
                    work();
                continue;
            }
            // The state, once a frame at most however often it changes.
            auto frame_length = std::chrono::milliseconds(options_.frame_ms);
            if (state_due_ && Clock::now() >= state_said_ + frame_length) {
                state_due_ = false;
                state_said_ = Clock::now();
                lock.unlock();
                if (state_changed)
                    state_changed();
                continue;
            }
            auto wait_until = [&](Clock::time_point t) {
                if (state_due_)
                    t = std::min(t, state_said_ + frame_length);
                wake_.wait_until(lock, t);
            };
            todo.swap(commands_);
            if (todo.empty()) {
                auto now = Clock::now();
                if (paused_ && !advance_) {
                    clock_.restart();
                    wait_until(now + std::chrono::milliseconds(250));
                } else {
                    // Frame k runs when as much real time has passed, at the
                    // chosen speed, as the clock has moved on; after a pause,
                    // a change of speed or a stall the count starts again.
                    clock_.set_speed(speed_);
                    auto due = clock_.due(s.span_ms(), now);
                    // A click or an edit is shown by the next frame; that
                    // frame runs at once rather than at its time, up to one
                    // frame early (the frames after it keep their times), so
                    // that the pilot sees it within about a frame.
                    auto frame = clock_.length(double(options_.frame_ms));
                    if (advance_ > 0 || now >= due || (acted_ && now + frame >= due)) {
                        advance_ = advance_ > 0 ? advance_ - 1 : 0;
                        acted_ = false;
                        go = true;
                    } else {
                        wait_until(due);
                    }
                }
            }
        }
        for (auto& c : todo) {
            apply(s, c);
            acted_ = acted_ || c.kind == Command::Vars || c.kind == Command::Click || c.kind == Command::Press ||
                     c.kind == Command::Fly || c.kind == Command::Restart;
        }
        if (go)
            break;
    }
    if (repeat_held && held_)
        s.click(*held_);   // the button still held: the area repeats, as the simulator repeats it every frame
    if (!scenario_done_ && !scenario_->before_frame(s)) {
        {
            std::lock_guard lock(m_);
            scenario_done_ = true;
            state_due_ = true;
        }
    }
    if (!answers_.empty()) {
        // The simulator's answers to this gap's clicks and the last frame's
        // key events, before the frame that shows them; through the session
        // like any other setting, so that the recorded scenario replays the
        // same frames without a simulator.
        std::vector<VarSetting> a;
        a.swap(answers_);
        s.set_vars(a);
    }
    return true;
}

void Driver::frame(const FrameResult& f, const std::string&) {
    {
        std::lock_guard lock(m_);
        frame_ = f.frame;
        clock_ms_ = f.clock_ms;
    }
    // What this frame ran is acknowledged now that it has run, just ahead of
    // the frame's own message (the pictures are the output after this one):
    // the viewer has the ack and the frame showing it together, not the ack
    // a frame's time before it.
    for (const auto& [viewer, seq] : acks_)
        reply_(viewer, json{{"type", "ack"}, {"seq", seq}, {"frame", f.frame}}.dump());
    acks_.clear();
    if (!flying() && !read_only())
        for (const auto& v : answer_keys(f.key_events))
            answers_.push_back(v);
}

void Driver::click(const panelhost::Click&, const ClickResult& r, const std::string&) {
    if (!flying() && !read_only())
        for (const auto& v : answer_keys(r.key_events))
            answers_.push_back(v);
}

void Recording::frame(const FrameResult& f, const std::string& line) {
    std::lock_guard lock(m_);
    trace_.append(line + '\n');
    recorder_.frame(f, line);
}

void Recording::click(const panelhost::Click& c, const ClickResult& r, const std::string& line) {
    std::lock_guard lock(m_);
    trace_.append(line + '\n');
    recorder_.click(c, r, line);
}

void Recording::vars(const std::vector<VarSetting>& v) {
    std::lock_guard lock(m_);
    recorder_.vars(v);
}

void Recording::wait(u32 ms) {
    std::lock_guard lock(m_);
    recorder_.wait(ms);
}

std::pair<std::string, std::uint64_t> Recording::scenario() const {
    std::lock_guard lock(m_);
    return {recorder_.json("recorded by panelhost serve"), trace_.size()};
}

std::uint64_t Recording::trace_bytes() const {
    std::lock_guard lock(m_);
    return trace_.size();
}

bool Recording::copy_trace(std::uint64_t bytes, const std::function<bool(const char*, std::size_t)>& write) const {
    int fd = -1;
    {
        std::lock_guard lock(m_);
        bytes = std::min(bytes, trace_.size());
        fd = trace_.reader();
    }
    std::vector<char> piece(1 << 20);
    std::uint64_t at = 0;
    bool ok = true;
    while (ok && at < bytes) {
        ssize_t n = ::pread(fd, piece.data(), std::size_t(std::min<std::uint64_t>(piece.size(), bytes - at)), off_t(at));
        ok = n > 0 && write(piece.data(), std::size_t(n));
        at += n > 0 ? std::uint64_t(n) : 0;
    }
    ::close(fd);
    return ok;
}

std::pair<std::string, std::string> Recording::read() const {
    std::lock_guard lock(m_);
    return {recorder_.json("recorded by panelhost serve"), trace_.read()};
}

}  // namespace panelhost::serve
