// panelhost panel-cfg: the simulator's panel configuration for the default
// cockpit, written from the same layout that panelhost draws, so that the
// pilot's panel and panelhost's pictures put every gauge in the same place.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/output_file.h"
#include "panelhost/render/render.h"
#include "panelhost/render/screens.h"

namespace {

// The module's name in the simulator: its file is gauges\KORVANEL.gau, and a
// panel names a gauge as KORVANEL!GAUGE.
constexpr const char* MODULE_NAME = "KORVANEL";
// The whole cockpit's background, named by its one window's file= line
// (--whole-cockpit); each panel window's is korvanel_NAME.bmp.
constexpr const char* BACKGROUND = "korvanel_panel.bmp";

std::string usage(const std::vector<panelhost::Option>& list) {
    return "usage: panelhost panel-cfg --out DIR [--whole-cockpit] [--module PATH]\n\n"
           "Writes the simulator's panel configuration into DIR, from the screens that\n"
           "panelhost draws (panelhost render --screen NAME):\n"
           "  panel.cfg           the panel windows: the main panel along the bottom of\n"
           "                      the screen (flight instruments, engine display,\n"
           "                      autopilot) and the overhead, pedestal and standby\n"
           "                      instruments as pop-ups (Shift+2, 3, 4), placed and sized\n"
           "                      as fractions of a 1024 x 768 screen, each gauge at its\n"
           "                      root bitmap's size: gauge00=KORVANEL!ANN, 10, 12, 380, 77\n"
           "  korvanel_NAME.bmp   each window's background (24-bit BMP), the painted panel\n"
           "                      that panelhost draws its gauges on\n"
           "With --whole-cockpit, one window of the whole cockpit (1440 x 1290, as\n"
           "panelhost render draws it) and its background korvanel_panel.bmp instead.\n"
           "Every file is written under a temporary name and renamed when complete.\n\n" +
           panelhost::describe_options(list) +
           "\nExit status: 0, 2 for a usage error, a module that cannot be used or a layout\n"
           "that names a gauge the module does not have, 1 when a file cannot be written.\n";
}

// Writes `text` as the whole of `path` (under a temporary name, renamed when complete).
void write_file(const std::string& path, const std::string& text) {
    std::string error;
    if (!panelhost::write_output(path, text, &error))
        throw std::runtime_error(error);
}

// A 24-bit bottom-up BMP, the form the simulator reads panel backgrounds in.
std::string bmp_24(const panelhost::render::Image& img) {
    const std::size_t row = (std::size_t(img.w) * 3 + 3) & ~std::size_t(3);
    const std::size_t data = row * std::size_t(img.h);
    std::string out;
    auto u16 = [&](unsigned v) {
        out += char(v & 0xFF);
        out += char(v >> 8 & 0xFF);
    };
    auto u32v = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32v(std::uint32_t(14 + 40 + data));
    u32v(0);
    u32v(14 + 40);
    u32v(40);
    u32v(std::uint32_t(img.w));
    u32v(std::uint32_t(img.h));
    u16(1);
    u16(24);
    u32v(0);   // uncompressed
    u32v(std::uint32_t(data));
    u32v(2835);   // 72 dots per inch
    u32v(2835);
    u32v(0);
    u32v(0);
    std::string line(row, '\0');
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            std::uint32_t p = img.at(x, y);
            line[std::size_t(x) * 3] = char(p & 0xFF);
            line[std::size_t(x) * 3 + 1] = char(p >> 8 & 0xFF);
            line[std::size_t(x) * 3 + 2] = char(p >> 16 & 0xFF);
        }
        out += line;
    }
    return out;
}

// A window's gauge lines (gaugeNN=KORVANEL!NAME, x, y, w, h) for `layout`;
// false, with the message said, when the module lacks a gauge it places.
bool gauge_lines(panelhost::Host& host, const panelhost::render::Bitmaps& bitmaps, const std::string& module,
                 const std::string& screen, const panelhost::render::Layout& layout, std::ostream& cfg,
                 std::set<std::string>& placed) {
    int n = 0;
    for (const auto& p : layout.gauges) {
        GaugeHeader* g = host.gauge(p.gauge);
        if (g == nullptr) {
            std::fprintf(stderr,
                         "panelhost panel-cfg: the screen '%s' places gauge %s, which %s does not have;\n"
                         "fix panelhost/render/screens.cpp or the module ('panelhost gauges' lists its gauges)\n",
                         screen.c_str(), p.gauge.c_str(), module.c_str());
            return false;
        }
        auto chain = panelhost::Host::chain(g);
        const auto* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
        int w = root ? root->w : int(g->size), h = root ? root->h : int(g->size);
        char line[160];
        std::snprintf(line, sizeof line, "gauge%02d=%s!%s, %d, %d, %d, %d\n", n++, MODULE_NAME, g->name, p.x, p.y, w,
                      h);
        cfg << line;
        placed.insert(g->name);
    }
    return true;
}

// A fraction of the simulator's screen, as panel.cfg gives places and sizes.
std::string fraction(int pixels, int of) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", double(pixels) / of);
    return s;
}

int run_panel_cfg(int argc, char** argv) {
    std::string out, module = panelhost::default_module_path();
    bool whole = false;
    const std::vector<panelhost::Option> list = {
        {"--out", "DIR", "the folder to write into (made if needed): an aircraft's\n"
                         "panel folder, or the package's panel/ folder",
         [&](const char* v) { out = v; }},
        {"--whole-cockpit", nullptr, "one window of the whole cockpit instead of the panel\n"
                                     "windows (a panel for a screen of 1440 x 1290 or more)",
         [&](const char*) { whole = true; }},
        panelhost::module_option(module),
        panelhost::fpu_precision_option(),
    };
    int code = panelhost::parse_options(argc, argv, "panel-cfg", list, usage(list), [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost panel-cfg --help'";
    });
    if (code >= 0)
        return code;
    if (out.empty()) {
        std::fprintf(stderr, "panelhost panel-cfg: say which folder to write into with --out DIR\n");
        return 2;
    }
    try {
        panelhost::Host host(panelhost::load_module(module));
        panelhost::render::Bitmaps bitmaps(host.module());
        std::ostringstream cfg;
        std::set<std::string> placed;
        // Each background file and the layout it is painted from.
        std::vector<std::pair<std::string, const panelhost::render::Layout*>> backgrounds;
        std::string said;
        if (whole) {
            const auto& layout = panelhost::render::default_layout();
            cfg << "; The KORVANEL glass cockpit: its 26 gauges on one panel window, in the\n"
                   "; layout panelhost draws. Written by 'panelhost panel-cfg'.\n"
                   "; Each gauge line: gaugeNN=MODULE!GAUGE, x, y, width, height in the\n"
                   "; background's pixels (size_mm is the background's width).\n\n"
                   "[Window Titles]\n"
                   "Window00=KORVANEL Cockpit\n\n"
                   "[Window00]\n"
                << "file=" << BACKGROUND << "\n"
                << "size_mm=" << layout.w << "\n"
                << "position=7\n"
                   "visible=1\n"
                   "ident=MAIN_PANEL\n";
            if (!gauge_lines(host, bitmaps, module, "cockpit", layout, cfg, placed))
                return 2;
            backgrounds.emplace_back(BACKGROUND, &layout);
            char line[160];
            std::snprintf(line, sizeof line, "%zu gauges in one window, background %s (%d x %d)", placed.size(),
                          BACKGROUND, layout.w, layout.h);
            said = line;
        } else {
            using panelhost::render::SIM_SCREEN_H;
            using panelhost::render::SIM_SCREEN_W;
            cfg << "; The KORVANEL glass cockpit: the main panel along the bottom of the screen\n"
                   "; and the overhead, the pedestal and the standby instruments as pop-up\n"
                   "; windows, in the layouts panelhost draws. Written by 'panelhost panel-cfg'.\n"
                   "; window_pos and window_size are fractions of the simulator's screen (laid\n"
                   "; out for 1024 x 768; a window scales with the screen); each gauge line:\n"
                   "; gaugeNN=MODULE!GAUGE, x, y, width, height in its background's pixels\n"
                   "; (size_mm is the background's width).\n\n"
                   "[Window Titles]\n";
            std::vector<const panelhost::render::Screen*> windows;
            for (const auto& s : panelhost::render::screens())
                if (s.window)
                    windows.push_back(&s);
            char line[200];
            for (std::size_t i = 0; i < windows.size(); ++i) {
                std::snprintf(line, sizeof line, "Window%02zu=%s\n", i, windows[i]->win.title.c_str());
                cfg << line;
            }
            for (std::size_t i = 0; i < windows.size(); ++i) {
                const auto& s = *windows[i];
                std::string file = "korvanel_" + s.name + ".bmp";
                std::snprintf(line, sizeof line, "\n[Window%02zu]\n", i);
                cfg << line << "; " << s.win.title << ": " << s.layout.w << " x " << s.layout.h << ", "
                    << (s.win.visible ? "open at the start; " : "") << s.win.key << " opens and closes it\n"
                    << "file=" << file << "\n"
                    << "size_mm=" << s.layout.w << "\n"
                    << "window_size_ratio=1.000\n"
                    << "window_pos=" << fraction(s.win.x, SIM_SCREEN_W) << ", " << fraction(s.win.y, SIM_SCREEN_H)
                    << "\n"
                    << "window_size=" << fraction(s.layout.w, SIM_SCREEN_W) << ", "
                    << fraction(s.layout.h, SIM_SCREEN_H) << "\n"
                    << "visible=" << (s.win.visible ? 1 : 0) << "\n"
                    << "ident=" << s.win.ident << "\n";
                if (!gauge_lines(host, bitmaps, module, s.name, s.layout, cfg, placed))
                    return 2;
                backgrounds.emplace_back(file, &s.layout);
            }
            std::snprintf(line, sizeof line, "%zu gauges in %zu windows", placed.size(), windows.size());
            said = line;
        }
        for (GaugeHeader* g : host.gauges())
            if (placed.count(g->name) == 0)
                std::fprintf(stderr, "panelhost panel-cfg: warning: gauge %s has no place in the %s\n", g->name,
                             whole ? "whole cockpit" : "panel windows");

        std::filesystem::create_directories(out);
        for (const auto& [file, layout] : backgrounds) {
            panelhost::render::Image background(layout->w, layout->h);
            panelhost::render::paint_panel(background, *layout, {});
            write_file((std::filesystem::path(out) / file).string(), bmp_24(background));
        }
        // The simulator's own text files end their lines the Windows way.
        std::string text;
        for (char c : cfg.str())
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write_file((std::filesystem::path(out) / "panel.cfg").string(), text);
        std::printf("panelhost panel-cfg: %s in %s/panel.cfg\n", said.c_str(), out.c_str());
        return 0;
    } catch (const panelhost::LoadError& e) {
        std::fprintf(stderr, "panelhost panel-cfg: %s\n", e.what());
        return 2;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "panelhost panel-cfg: cannot make %s: %s\n", out.c_str(), e.code().message().c_str());
        return 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "panelhost panel-cfg: %s\n", e.what());
        return 1;
    }
}

panelhost::Register reg{"panel-cfg", "write the simulator's panel.cfg: the main panel and its pop-up windows", run_panel_cfg};

}  // namespace
