// Fuzz target for a viewer's message: any text that anything able to open
// the live panel's socket may send. It is read as the server reads it, on a
// panel without a flight and on one flying: each must be taken or refused
// with a short reason, never crash, overflow the stack, leak or throw; what
// is taken must keep to what the live panel promises (a gauge that is
// installed and an area it has, a hold of at most MOST_LIVE_REPEATS, a speed
// from 0.1 to 10, the flying controls only with a flight, pause and speed
// never with one); and every reply must be JSON text the page can read.
//
//   fuzz_message [libFuzzer options] CORPUS_DIR tests/fuzz/corpus/message
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "module/linkage.h"
#include "panelhost/core/host.h"
#include "panelhost/serve/messages.h"

namespace {

using panelhost::Host;
using panelhost::serve::Asked;
using panelhost::serve::Command;

// Every gauge of the module but the compass, linked into this program: a
// click on a gauge that is not installed is one of the refusals.
constexpr const char* LEFT_OUT = "WCOMP";

Host& panel() {
    static Host* host = [] {
        auto* h = new Host(panelhost::linked_module(&Linkage, &ImportTable));
        h->start();
        for (GaugeHeader* g : h->gauges())
            if (std::string(g->name) != LEFT_OUT)
                h->install(g->name);
        return h;
    }();
    return *host;
}

[[noreturn]] void fault(const char* what, const std::string& text, bool flying) {
    std::fprintf(stderr, "%s (%s): %.300s\n", what, flying ? "flying" : "no flight", text.c_str());
    std::abort();
}

// A reply as the viewer gets it: JSON text holding the message.
void check_reply(const char* type, long long seq, const std::string& message, const std::string& text, bool flying) {
    if (message.empty() || message.size() > 1000)
        fault("a reply with no reason or a long one", message, flying);
    auto j = nlohmann::json::parse(panelhost::serve::reply_text(type, seq, message), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j["seq"] != seq || !j["message"].is_string())
        fault("a reply the page cannot read", text, flying);
}

bool installed(const Host& host, const std::string& gauge) {
    for (GaugeHeader* g : host.installed())
        if (gauge == g->name)
            return true;
    return false;
}

void check(const std::string& text, bool flying) {
    Host& host = panel();
    panelhost::serve::Serving serving;
    serving.flying = flying;
    if (flying) {
        serving.cannot_pause = panelhost::serve::FLIGHT_CANNOT_PAUSE;
        serving.cannot_change_speed = panelhost::serve::FLIGHT_SPEED_IS_ONE;
    }
    Asked a = panelhost::serve::read_message(text, 7, host, serving);
    if (a.seq < -1 || a.seq > (1LL << 53))
        fault("a seq out of its range taken", text, flying);
    for (const auto& w : a.warnings)
        check_reply("warning", a.seq, w, text, flying);
    switch (a.kind) {
    case Asked::Refused: check_reply("error", a.seq, a.error, text, flying); return;
    case Asked::Pause:
    case Asked::Advance:
        if (flying)
            fault("a flight paused", text, flying);
        return;
    case Asked::Speed:
        if (flying || !(a.speed >= 0.1 && a.speed <= 10))
            fault("a speed out of its range taken", text, flying);
        return;
    case Asked::Shown:
    case Asked::Night: return;
    case Asked::Queued: break;
    }
    const Command& c = a.command;
    if (c.viewer != 7 || c.seq != a.seq)
        fault("a command that is not the viewer's", text, flying);
    switch (c.kind) {
    case Command::Click:
    case Command::Press: {
        if (!installed(host, c.click.gauge))
            fault("a click on a gauge that is not installed taken", text, flying);
        if (c.click.area >= Host::mouse_areas(host.gauge(c.click.gauge)).size())
            fault("a click on an area the gauge does not have taken", text, flying);
        if (c.click.repeats > panelhost::MOST_LIVE_REPEATS)
            fault("a hold of more repeats than a live panel runs taken", text, flying);
        return;
    }
    case Command::Fly:
        if (!flying || c.fly.empty())
            fault("flying controls taken without a flight", text, flying);
        return;
    case Command::Vars:
        for (const auto& v : c.vars)
            if (v.id == 0)
                fault("a setting of variable 0 (an element without a source) taken", text, flying);
        return;
    case Command::Release:
    case Command::Restart: return;
    case Command::Left: fault("a viewer's message taken as its leaving", text, flying);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text, false);
    check(text, true);
    return 0;
}
