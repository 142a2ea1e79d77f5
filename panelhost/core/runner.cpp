#include "panelhost/core/runner.h"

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

RunSummary play_scenario(Host& host, const Scenario& s, const RunHooks& hooks) {
    RunSummary sum;
    sum.start_ms = s.clock_ms;
    u32 now = s.clock_ms;
    std::string line;   // reused: a line allocates nothing once the buffer has grown
    for (const Step& step : s.steps) {
        switch (step.kind) {
        case StepKind::Frames:
            for (u32 i = 0; i < step.frames; ++i) {
                if (hooks.wait_until)
                    hooks.wait_until(sum.span_ms);
                host.set_clock(now);
                const FrameResult& f = host.frame();
                if (hooks.trace) {
                    trace::frame_line(line, f);
                    hooks.trace(line);
                }
                if (hooks.after_frame)
                    hooks.after_frame(f);
                ++sum.frames;
                now += s.frame_ms;   // wraps like the real clock
                sum.span_ms += s.frame_ms;
            }
            break;
        case StepKind::Vars:
            for (const auto& v : step.vars)
                apply_setting(host.vars(), v);
            break;
        case StepKind::Click:
        case StepKind::Hold: {
            if (hooks.wait_until)
                hooks.wait_until(sum.span_ms);
            host.set_clock(now);
            ClickResult r = step.kind == StepKind::Click
                                ? host.click(step.gauge, step.area, step.x, step.y)
                                : host.hold(step.gauge, step.area, step.repeats, step.x, step.y);
            trace::ClickStep c;
            c.what = step_kind_name(step.kind);
            c.gauge = step.gauge;
            c.area = step.area;
            c.repeats = step.repeats;
            c.has_point = step.has_point;
            c.x = step.x;
            c.y = step.y;
            if (hooks.trace) {
                trace::click_line(line, c, r);
                hooks.trace(line);
            }
            ++sum.clicks;
            break;
        }
        case StepKind::WaitMs:
            now += step.wait_ms;
            sum.span_ms += step.wait_ms;
            break;
        }
    }
    host.set_clock(now);
    sum.end_ms = now;
    return sum;
}

}  // namespace panelhost
