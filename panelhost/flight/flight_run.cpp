#include "panelhost/flight/flight_run.h"

#include <filesystem>

#include "panelhost/core/runner.h"
#include "panelhost/flight/jsbsim.h"

namespace panelhost::flight {

bool is_recording(const std::string& file) {
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".csv") == 0;
}

FlightRun::FlightRun(const FlightOptions& o, const Scenario& s) : opt_(o) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.file, ec))
        throw FlightError(2, o.file + ": no such flight (a JSBSim script .xml or a recorded flight .csv)");
    if (!is_recording(o.file))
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
    } else {
        JsbsimOptions j;
        j.program = opt_.jsbsim;
        j.root = opt_.root;
        j.script = opt_.file;
        j.realtime = opt_.realtime;
        feed_ = std::make_unique<Feed>(start_jsbsim(j));
    }
}

void FlightRun::apply(Variables& vars, std::uint64_t span_ms) {
    feed_->values_at(double(span_ms) / 1000.0, values_);
    for (const VarSetting& v : values_) {
        auto owned = owned_from_.find(v.id);
        if (owned != owned_from_.end() && span_ms >= owned->second)
            continue;
        apply_setting(vars, v);
    }
}

void FlightRun::stop() {
    if (feed_)
        feed_->stop();
}

}  // namespace panelhost::flight
