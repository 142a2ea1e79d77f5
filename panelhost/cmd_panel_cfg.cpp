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

namespace {

// The module's name in the simulator: its file is gauges\KORVANEL.gau, and a
// panel names a gauge as KORVANEL!GAUGE.
constexpr const char* MODULE_NAME = "KORVANEL";
// The panel's background, named by the window's file= line.
constexpr const char* BACKGROUND = "korvanel_panel.bmp";

std::string usage(const std::vector<panelhost::Option>& list) {
    return "usage: panelhost panel-cfg --out DIR [--module PATH]\n\n"
           "Writes the simulator's panel configuration for the default cockpit into DIR:\n"
           "  panel.cfg           one panel window holding the 26 gauges where panelhost\n"
           "                      draws them (panelhost render), each at its root\n"
           "                      bitmap's size: gauge00=KORVANEL!OH, 40, 30, 596, 238\n"
           "  korvanel_panel.bmp  the window's background (24-bit BMP), the painted panel\n"
           "                      that panelhost draws the gauges on\n"
           "Both are written under temporary names and renamed when complete.\n\n" +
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

int run_panel_cfg(int argc, char** argv) {
    std::string out, module = panelhost::default_module_path();
    const std::vector<panelhost::Option> list = {
        {"--out", "DIR", "the folder to write into (made if needed): an aircraft's\n"
                         "panel folder, or the package's panel/ folder",
         [&](const char* v) { out = v; }},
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
        const auto& layout = panelhost::render::default_layout();

        std::ostringstream cfg;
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
        std::set<std::string> placed;
        int n = 0;
        for (const auto& p : layout.gauges) {
            GaugeHeader* g = host.gauge(p.gauge);
            if (g == nullptr) {
                std::fprintf(stderr,
                             "panelhost panel-cfg: the default layout places gauge %s, which %s does not have;\n"
                             "fix panelhost/render/layout.cpp or the module ('panelhost gauges' lists its gauges)\n",
                             p.gauge.c_str(), module.c_str());
                return 2;
            }
            auto chain = panelhost::Host::chain(g);
            const auto* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
            int w = root ? root->w : int(g->size), h = root ? root->h : int(g->size);
            char line[160];
            std::snprintf(line, sizeof line, "gauge%02d=%s!%s, %d, %d, %d, %d\n", n++, MODULE_NAME, g->name, p.x, p.y,
                          w, h);
            cfg << line;
            placed.insert(g->name);
        }
        for (GaugeHeader* g : host.gauges())
            if (placed.count(g->name) == 0)
                std::fprintf(stderr, "panelhost panel-cfg: warning: gauge %s has no place in the default layout\n",
                             g->name);

        panelhost::render::Image background(layout.w, layout.h);
        panelhost::render::paint_panel(background, layout, {});
        std::filesystem::create_directories(out);
        write_file((std::filesystem::path(out) / BACKGROUND).string(), bmp_24(background));
        // The simulator's own text files end their lines the Windows way.
        std::string text;
        for (char c : cfg.str())
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write_file((std::filesystem::path(out) / "panel.cfg").string(), text);
        std::printf("panelhost panel-cfg: %d gauges in %s/panel.cfg, background %s (%d x %d)\n", n, out.c_str(),
                    BACKGROUND, layout.w, layout.h);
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

panelhost::Register reg{"panel-cfg", "write the simulator's panel.cfg for the default cockpit layout", run_panel_cfg};

}  // namespace
