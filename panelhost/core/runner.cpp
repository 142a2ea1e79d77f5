#include "panelhost/core/runner.h"

#include "panelhost/core/session.h"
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
    // The hooks as an output of a session driven by the scenario's steps.
    struct HookOutput : Output {
        const RunHooks& hooks;
        std::string some;   // a frame's line of trace_gauges alone, reused
        explicit HookOutput(const RunHooks& h) : hooks(h) {}
        void frame(const FrameResult& f, const std::string& line) override {
            if (hooks.trace && !hooks.trace_gauges.empty()) {
                trace::frame_line(some, f, &hooks.trace_gauges);
                hooks.trace(some);
            } else if (hooks.trace) {
                hooks.trace(line);
            }
            if (hooks.after_frame)
                hooks.after_frame(f);
        }
        void click(const Click&, const ClickResult&, const std::string& line) override {
            if (hooks.trace)
                hooks.trace(line);
        }
        void key(const KeyEvent&, const std::string& line) override {
            if (hooks.trace)
                hooks.trace(line);
        }
    } out(hooks);
    Session session(host, s.clock_ms, s.frame_ms);
    session.add_output(&out);
    session.set_pacer(hooks.wait_until);
    ScenarioInput steps(s);
    session.run(steps);
    RunSummary sum;
    sum.frames = session.frames();
    sum.clicks = session.clicks();
    sum.start_ms = s.clock_ms;
    sum.end_ms = session.clock();
    sum.span_ms = session.span_ms();
    return sum;
}

}  // namespace panelhost
