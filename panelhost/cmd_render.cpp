// panelhost render: one frame of the cockpit (or of chosen gauges) as a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/scenario.h"
#include "panelhost/render/render.h"

namespace {

const char* usage =
    "usage: panelhost render [GAUGE...] [--vars FILE.json] [--frames N] [--clock MS]\n"
    "                        [--night] [--module PATH] --out FILE.png\n\n"
    "Loads the module, installs the named gauges (every gauge when none is named),\n"
    "sets the variables, runs the frames and draws the last one: the named gauges\n"
    "side by side, or the whole cockpit in its default layout (overhead,\n"
    "glareshield, main panel, pedestal) when no gauge is named.\n\n"
    "  --vars FILE.json  variables as in a scenario's \"vars\": {\"0x3d\": 150,\n"
    "                    \"0x2e\": {\"bits\": \"0x80\"}, \"0x2f\": {\"text\": \"IKL\"}}\n"
    "  --frames N        frames to run before drawing (default 1); timers and\n"
    "                    flashing lamps follow the clock\n"
    "  --clock MS        the millisecond clock at the first frame (default 1000);\n"
    "                    frames are 55 ms apart\n"
    "  --night           a dark cockpit: unlit surfaces dimmed, displays and lit\n"
    "                    legends (panel lights, variable 0xa) bright\n"
    "  --module PATH     the module library (default: the one built beside panelhost)\n"
    "  --out FILE.png    where to write the picture\n\n"
    "Exit status: 0, 2 for a usage error, a bad variables file or a module that\n"
    "cannot be used, 1 when the picture cannot be written.\n";

bool whole_number(const char* s, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(s, &end, 10);
    return *s != '\0' && *end == '\0' && s[0] != '-';
}

int run_render(int argc, char** argv) {
    std::vector<std::string> gauges;
    std::string out, vars_file, module = panelhost::default_module_path();
    unsigned long frames = 1, clock = 1000;
    panelhost::render::Lighting light;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "panelhost render: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") {
            out = value("a file name");
        } else if (a == "--vars") {
            vars_file = value("a JSON file");
        } else if (a == "--module") {
            module = value("a library path");
        } else if (a == "--frames") {
            if (!whole_number(value("a count"), frames) || frames == 0 || frames > 1000000) {
                std::fprintf(stderr, "panelhost render: --frames takes a count from 1 to 1000000\n");
                return 2;
            }
        } else if (a == "--clock") {
            if (!whole_number(value("milliseconds"), clock) || clock > 0xFFFFFFFFul) {
                std::fprintf(stderr, "panelhost render: --clock takes milliseconds from 0 to 4294967295\n");
                return 2;
            }
        } else if (a == "--night") {
            light.night = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "panelhost render: unknown option '%s'\n\n%s", a.c_str(), usage);
            return 2;
        } else {
            gauges.push_back(a);
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "panelhost render: say where to write the picture with --out FILE.png\n");
        return 2;
    }
    if (std::string clash = panelhost::output_clash({{"--vars", vars_file}, {"--module", module}}, {{"--out", out}});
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
        light.panel_lights = host.vars().value(0xa) != 0;
        panelhost::render::Renderer renderer(bitmaps);
        auto img = gauges.empty() ? panelhost::render::draw_panel(renderer, host, f, light)
                                  : panelhost::render::draw_gauges(renderer, host, f, gauges, light);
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
