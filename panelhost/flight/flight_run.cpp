#include "panelhost/flight/flight_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "panelhost/core/runner.h"
#include "panelhost/flight/flightgear.h"
#include "panelhost/flight/jsbsim.h"

namespace panelhost::flight {

bool is_recording(const std::string& file) {
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
}

FlightRun::FlightRun(const FlightOptions& o, const Scenario& s) : opt_(o) {
    std::error_code ec;
    if (is_udp_flight(o.file))
        parse_udp_flight(o.file);   // a malformed address is said before anything runs
    else if (!std::filesystem::is_regular_file(o.file, ec))
        throw FlightError(2, o.file + ": no such flight (a JSBSim script .xml, a recorded flight .csv or "
                                      "udp:PORT for FlightGear)");
    if (!is_recording(o.file) && !is_udp_flight(o.file))
        find_jsbsim(o.jsbsim);   // a missing JSBSim is said before anything runs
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

void FlightRun::start() {
    if (is_recording(opt_.file)) {
        feed_ = std::make_unique<Feed>(open_csv(opt_.file));
    } else if (is_udp_flight(opt_.file)) {
        FlightGearOptions f;
        f.listen = parse_udp_flight(opt_.file);
        feed_ = std::make_unique<Feed>(listen_flightgear(f));
    } else {
        JsbsimOptions j;
        j.program = opt_.jsbsim;
        j.root = opt_.root;
        j.script = opt_.file;
        j.realtime = opt_.realtime;
        // Paced, a frame waits for the sample after its time: at JSBSim's
        // full rate of 100 a second that is at most 10 ms, where 20 a second
        // would keep frames up to 50 ms late.
        j.rate_hz = opt_.realtime ? 100 : 20;
        feed_ = std::make_unique<Feed>(start_jsbsim(j));
    }
}

void FlightRun::apply(Variables& vars, std::uint64_t span_ms) {
    feed_->values_at(double(span_ms) / 1000.0, values_);
    if (opt_.realtime) {
        auto now = std::chrono::steady_clock::now();
        if (paced_frames_ == 0)
            origin_ = now - std::chrono::milliseconds(span_ms);
        double late = std::chrono::duration<double, std::milli>(now - origin_).count() - double(span_ms);
        late_sum_ms_ += late;
        late_max_ms_ = std::max(late_max_ms_, late);
        ++paced_frames_;
    }
    for (const VarSetting& v : values_) {
        auto owned = owned_from_.find(v.id);
        if (owned != owned_from_.end() && span_ms >= owned->second)
            continue;
        apply_setting(vars, v);
    }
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
    if (feed_)
        feed_->stop();
}

}  // namespace panelhost::flight
