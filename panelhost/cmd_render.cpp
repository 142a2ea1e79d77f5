// panelhost render: one frame of the cockpit (or of chosen gauges) as a PNG.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/scenario.h"
#include "panelhost/render/render.h"
#include "panelhost/render/screens.h"

namespace {

// The largest picture drawn: a whole cockpit (1440 x 1290) at 11 times still fits,
// and far more than any window a screen is shown in.
constexpr int MOST_SIDE = 16384;

std::string usage(const std::vector<panelhost::Option>& list) {
    return "usage: panelhost render [GAUGE... | --screen NAME] [--vars FILE.json] [--frames N]\n"
           "                        [--clock MS] [--night] [--scale S] [--module PATH] --out FILE.png\n\n"
           "Loads the module, installs the named gauges (every gauge when none is named),\n"
           "sets the variables, runs the frames and draws the last one: the named gauges\n"
           "side by side, a screen (--screen), or the whole cockpit in its default layout\n"
           "(overhead, glareshield, main panel, pedestal) when neither is named.\n\n" +
           panelhost::describe_options(list) +
           "\nExit status: 0, 2 for a usage error, a bad variables file or a module that\n"
           "cannot be used, 1 when the picture cannot be written.\n";
}

int run_render(int argc, char** argv) {
    std::vector<std::string> gauges;
    std::string out, screen_name, screens_file, vars_file, module = panelhost::default_module_path();
    unsigned long long frames = 1, clock = 1000, scale = 1;
    panelhost::render::Lighting light;
    static const std::string screen_help = "a screen: " + panelhost::render::screen_names() +
                                           "\n(cockpit, and the simulator's panel windows that\n"
                                           "'panelhost panel-cfg' writes)";
    const std::vector<panelhost::Option> list = {
        {"--vars", "FILE.json", "variables as in a scenario's \"vars\": {\"0x3d\": 150,\n"
                                "\"0x2e\": {\"bits\": \"0x80\"}, \"0x2f\": {\"text\": \"IKL\"}}",
         [&](const char* v) { vars_file = v; }},
        panelhost::number_option("--frames", "N", "frames to run before drawing (default 1); timers and\n"
                                                  "flashing lamps follow the clock",
                                 "a count", 1, 1000000, frames),
        panelhost::number_option("--clock", "MS", "the millisecond clock at the first frame (default 1000);\n"
                                                  "frames are 55 ms apart",
                                 "milliseconds", 0, 0xFFFFFFFFull, clock),
        {"--night", nullptr, "a dark cockpit: unlit surfaces dimmed, displays and lit\n"
                             "legends (panel lights, variable 0xa) bright",
         [&](const char*) { light.night = true; }},
        panelhost::number_option("--scale", "S", "the picture S times its size, each pixel a block of\n"
                                                 "S x S (as a browser shows a screen scaled by whole\n"
                                                 "pixels; default 1)",
                                 "a whole scale", 1, 64, scale),
        {"--screen", "NAME", screen_help.c_str(),
         [&](const char* v) { screen_name = v; }},
        {"--screens", "FILE", "a builder's own screens, for --screen to name (format:\n"
                              "docs/serve.md, \"A builder's screens\")",
         [&](const char* v) { screens_file = v; }},
        panelhost::module_option(module),
        panelhost::fpu_precision_option(),
        {"--out", "FILE.png", "where to write the picture", [&](const char* v) { out = v; }},
    };
    int code = panelhost::parse_options(argc, argv, "render", list, usage(list), [&](const char* a) {
        gauges.emplace_back(a);
        return std::string();
    });
    if (code >= 0)
        return code;
    if (out.empty()) {
        std::fprintf(stderr, "panelhost render: say where to write the picture with --out FILE.png\n");
        return 2;
    }
    if (!screen_name.empty() && !gauges.empty()) {
        std::fprintf(stderr, "panelhost render: name gauges or a --screen, not both\n");
        return 2;
    }
    if (!screens_file.empty() && screen_name.empty()) {
        std::fprintf(stderr, "panelhost render: --screens FILE gives screens for --screen NAME to draw; add --screen\n");
        return 2;
    }
    if (std::string clash = panelhost::output_clash({{"--vars", vars_file}, {"--screens", screens_file}, {"--module", module}},
                                                    {{"--out", out}});
        !clash.empty()) {
        std::fprintf(stderr, "panelhost render: %s\n", clash.c_str());
        return 2;
    }
    std::vector<panelhost::VarSetting> vars;
    if (!vars_file.empty()) {
        try {
            // The same forms a scenario's "vars" takes, with its messages.
            std::vector<std::string> warnings;
            vars = panelhost::load_vars(vars_file, &warnings);
            for (const auto& w : warnings)
                std::fprintf(stderr, "panelhost render: warning: %s\n", w.c_str());
        } catch (const panelhost::ScenarioError& e) {
            std::fprintf(stderr, "panelhost render: %s\n", e.what());
            return 2;
        }
    }
    try {
        panelhost::Host host(panelhost::load_module(module));
        panelhost::render::Bitmaps bitmaps(host.module());
        const panelhost::render::Screen* screen = nullptr;
        if (!screen_name.empty()) {
            if (!screens_file.empty()) {
                try {
                    panelhost::render::add_screens(panelhost::render::read_screens(screens_file, host, bitmaps));
                } catch (const panelhost::render::ScreensError& e) {
                    std::fprintf(stderr, "panelhost render: %s\n", e.what());
                    return 2;
                }
            }
            screen = panelhost::render::find_screen(screen_name);
            if (screen == nullptr) {
                std::fprintf(stderr, "panelhost render: there is no screen '%s'; the screens are %s\n",
                             screen_name.c_str(), panelhost::render::screen_names().c_str());
                return 2;
            }
        }
        for (const auto& v : vars) {
            switch (v.carry) {
            case panelhost::Carry::Number: host.vars().set_number(v.id, v.number); break;
            case panelhost::Carry::Bits: host.vars().set_bits(v.id, v.bits); break;
            case panelhost::Carry::Text: host.vars().set_text(v.id, v.text); break;
            }
        }
        host.start();
        if (gauges.empty())
            for (GaugeHeader* g : host.gauges())
                host.install(g->name);
        else
            for (const auto& g : gauges)
                host.install(g);
        panelhost::FrameResult f;
        for (unsigned long n = 0; n < frames; ++n) {
            host.set_clock(static_cast<u32>(clock + n * 55));
            f = host.frame();
        }
        light.panel_lights = panelhost::render::panel_lights_on(host.vars());
        panelhost::render::Renderer renderer(bitmaps);
        auto img = screen != nullptr ? panelhost::render::draw_layout(renderer, host, f, screen->layout, light)
                   : gauges.empty()  ? panelhost::render::draw_panel(renderer, host, f, light)
                                     : panelhost::render::draw_gauges(renderer, host, f, gauges, light);
        if (scale > 1) {
            const int s = int(scale);
            if (img.w * s > MOST_SIDE || img.h * s > MOST_SIDE) {
                std::fprintf(stderr,
                             "panelhost render: at --scale %d the %d x %d picture would be %d x %d, more than %d on a "
                             "side: use --scale %d or less\n",
                             s, img.w, img.h, img.w * s, img.h * s, MOST_SIDE, MOST_SIDE / std::max(img.w, img.h));
                host.stop();
                return 2;
            }
            img = panelhost::render::enlarge(img, s);
        }
        panelhost::render::write_png(img, out);
        host.stop();
        return 0;
    } catch (const panelhost::LoadError& e) {
        std::fprintf(stderr, "panelhost render: %s\n", e.what());
        return 2;
    } catch (const panelhost::HostError& e) {
        std::fprintf(stderr, "panelhost render: %s; 'panelhost gauges' lists them\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "panelhost render: %s\n", e.what());
        return 1;
    }
}

panelhost::Register reg{"render", "draw one frame of the cockpit or of chosen gauges as a PNG", run_render};

}  // namespace
