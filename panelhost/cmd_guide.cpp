// panelhost guide: the pilot's guide to the cockpit, an HTML page with every
// gauge drawn by day and by night from the module itself, what it shows, and
// what each of its clickable areas does. The words come from two tables kept
// with the package's sources; the pictures, the areas and their places come
// from the module, so a table that no longer matches the module stops the
// guide instead of describing a cockpit that is not there.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/scenario.h"
#include "panelhost/render/render.h"

namespace {

namespace fs = std::filesystem;
using panelhost::render::enlarge;
using panelhost::render::Image;

// The source tree this panelhost was built from: where the guide's tables and
// the picture's flight live unless the command line says otherwise.
const fs::path SOURCE_ROOT = COCKPIT_SOURCE_ROOT;

const char* about =
    "usage: panelhost guide --out DIR [--texts DIR] [--scenario FILE.json]\n"
    "                       [--site PATH] [--module PATH] [--check]\n\n"
    "Writes the pilot's guide into DIR: index.html and its pictures, drawn from\n"
    "the module by panelhost's renderer:\n"
    "  cockpit.png           the whole cockpit in its default layout\n"
    "  GAUGE-day.png         each gauge by day\n"
    "  GAUGE-night.png       each gauge at night, panel lights on\n"
    "  GAUGE-areas.png       each gauge with clickable areas, the areas outlined\n"
    "                        and numbered from 1\n"
    "with what each gauge shows and what each area does, from two tables:\n"
    "  gauges.tsv  GAUGE <tab> title <tab> what the gauge shows\n"
    "  areas.tsv   GAUGE <tab> area <tab> what a click there does (the area's\n"
    "              index in the gauge's mouse table, from 0, as scenarios and\n"
    "              'panelhost gauges' count them)\n"
    "Lines starting with # are comments. Every gauge of the module needs its line\n"
    "in gauges.tsv and every mouse area its line in areas.tsv; a line for a gauge\n"
    "or an area the module does not have is an error too. Each problem is named\n"
    "with its file and line, and nothing is written.\n\n";
const char* exit_status =
    "Exit status: 0; 2 for a usage error, a module or scenario that cannot be used,\n"
    "or tables that do not match the module; 1 when a file cannot be written.\n";

// ---------------------------------------------------------------------------
// The tables

struct Line {
    std::string file;
    int number;
    std::vector<std::string> fields;
};

std::vector<Line> read_table(const fs::path& path, std::size_t fields, std::vector<std::string>& errors) {
    std::ifstream in(path);
    if (!in) {
        errors.push_back(path.string() + ": cannot read it (give the folder holding it with --texts DIR)");
        return {};
    }
    std::vector<Line> lines;
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        Line l{path.string(), n, {}};
        std::size_t at = 0;
        while (l.fields.size() + 1 < fields) {
            std::size_t tab = text.find('\t', at);
            if (tab == std::string::npos)
                break;
            l.fields.push_back(text.substr(at, tab - at));
            at = tab + 1;
        }
        l.fields.push_back(text.substr(at));
        bool blank = std::any_of(l.fields.begin(), l.fields.end(), [](const std::string& f) {
            return f.find_first_not_of(" \t") == std::string::npos;
        });
        if (l.fields.size() != fields || blank) {
            errors.push_back(l.file + ":" + std::to_string(n) + ": needs " + std::to_string(fields) +
                             " fields separated by tabs, none empty; found " + std::to_string(l.fields.size()));
            continue;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

struct GaugeText {
    std::string title, text;
};

struct Texts {
    std::map<std::string, GaugeText> gauges;
    std::map<std::string, std::map<std::size_t, std::string>> areas;
};

std::string describe_area(const MOUSERECT* r) {
    char s[96];
    if (r->key_event != 0)
        std::snprintf(s, sizeof s, "at %d, %d, %d x %d, key event 0x%x", r->x, r->y, r->w, r->h, r->key_event);
    else
        std::snprintf(s, sizeof s, "at %d, %d, %d x %d, a callback", r->x, r->y, r->w, r->h);
    return s;
}

// Reads both tables and checks them against the module's gauges and mouse
// tables: one text per gauge, one per mouse area, none for anything else.
Texts load_texts(const fs::path& dir, const std::vector<GaugeHeader*>& gauges, std::vector<std::string>& errors) {
    Texts t;
    std::map<std::string, GaugeHeader*> by_name;
    for (GaugeHeader* g : gauges)
        by_name[g->name] = g;
    std::map<std::string, int> gauge_line;
    const fs::path gauges_file = dir / "gauges.tsv", areas_file = dir / "areas.tsv";
    for (const Line& l : read_table(gauges_file, 3, errors)) {
        const std::string& name = l.fields[0];
        std::string at = l.file + ":" + std::to_string(l.number) + ": ";
        if (by_name.count(name) == 0) {
            errors.push_back(at + "the module has no gauge '" + name + "' ('panelhost gauges' lists them)");
        } else if (gauge_line.count(name) != 0) {
            errors.push_back(at + name + " has its text already at line " + std::to_string(gauge_line[name]));
        } else {
            gauge_line[name] = l.number;
            t.gauges[name] = {l.fields[1], l.fields[2]};
        }
    }
    std::map<std::pair<std::string, std::size_t>, int> area_line;
    for (const Line& l : read_table(areas_file, 3, errors)) {
        const std::string& name = l.fields[0];
        std::string at = l.file + ":" + std::to_string(l.number) + ": ";
        auto g = by_name.find(name);
        if (g == by_name.end()) {
            errors.push_back(at + "the module has no gauge '" + name + "' ('panelhost gauges' lists them)");
            continue;
        }
        auto areas = panelhost::Host::mouse_areas(g->second);
        char* end = nullptr;
        unsigned long index = std::strtoul(l.fields[1].c_str(), &end, 10);
        if (l.fields[1][0] == '-' || *end != '\0') {
            errors.push_back(at + "area '" + l.fields[1] + "' is not an index (0, 1, 2 ...)");
        } else if (index >= areas.size()) {
            errors.push_back(at + name + " has " +
                             (areas.empty() ? std::string("no mouse areas")
                                            : std::to_string(areas.size()) + " mouse area(s), 0 to " +
                                                  std::to_string(areas.size() - 1)) +
                             "; there is no area " + l.fields[1] + " (remove the line or fix its index)");
        } else if (area_line.count({name, index}) != 0) {
            errors.push_back(at + name + " area " + l.fields[1] + " has its text already at line " +
                             std::to_string(area_line[{name, index}]));
        } else {
            area_line[{name, index}] = l.number;
            t.areas[name][index] = l.fields[2];
        }
    }
    for (GaugeHeader* g : gauges) {
        if (t.gauges.count(g->name) == 0 && gauge_line.count(g->name) == 0)
            errors.push_back(gauges_file.string() + ": gauge " + g->name +
                             " has no line: add '" + g->name + "<tab>title<tab>what it shows'");
        for (const auto& a : panelhost::Host::mouse_areas(g))
            if (area_line.count({g->name, a.index}) == 0)
                errors.push_back(areas_file.string() + ": " + g->name + " mouse area " + std::to_string(a.index) +
                                 " (" + describe_area(a.rect) + ") has no text: add '" + g->name + "<tab>" +
                                 std::to_string(a.index) + "<tab>what a click there does'");
    }
    return t;
}

// ---------------------------------------------------------------------------
// The pictures

constexpr uint32_t BACKDROP = 0xFF16171Au;

// Small gauges are enlarged (whole pixels) so that a pilot can read them:
// about 320 pixels on the longer side, at most six times.
int picture_scale(int w, int h) {
    return std::clamp(320 / std::max({w, h, 1}), 1, 6);
}

void fill(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, img.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, img.w); ++x)
            img.px[std::size_t(y) * img.w + x] = c;
}

void outline(Image& img, int x, int y, int w, int h, int t, uint32_t c) {
    fill(img, x, y, w, t, c);
    fill(img, x, y + h - t, w, t, c);
    fill(img, x, y, t, h, c);
    fill(img, x + w - t, y, t, h, c);
}

// The day picture with each mouse area outlined in yellow and numbered from 1
// in a black tab at its top-left corner.
Image areas_picture(const Image& day, int s, const std::vector<panelhost::MouseArea>& areas) {
    Image img = day;
    for (const auto& a : areas) {
        int x = a.rect->x * s, y = a.rect->y * s, w = std::max(a.rect->w * s, 3), h = std::max(a.rect->h * s, 3);
        outline(img, x - 1, y - 1, w + 2, h + 2, 1, 0xFF000000u);
        outline(img, x, y, w, h, 2, 0xFFFFD21Eu);
    }
    auto& text = panelhost::render::Text::instance();
    for (const auto& a : areas) {
        std::string number = std::to_string(a.index + 1);
        int tw = 8 + 8 * int(number.size()), th = 14;
        int x = std::clamp(a.rect->x * s, 0, std::max(img.w - tw, 0));
        int y = std::clamp(a.rect->y * s, 0, std::max(img.h - th, 0));
        fill(img, x, y, tw, th, 0xFF000000u);
        text.draw(img, x, y + 1, tw, th - 2, "Arial", 700, u32(number.size()), number, 0x1ED2FF, {0, 0, img.w, img.h});
    }
    return img;
}

void write_png(const Image& img, const fs::path& path) { panelhost::render::write_png(img, path.string()); }

const panelhost::GaugeFrame* frame_of(const panelhost::FrameResult& f, const std::string& name) {
    for (const auto& g : f.gauges)
        if (g.gauge == name)
            return &g;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The page

std::string html(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct Drawn {
    GaugeHeader* g;
    int w, h, scale;
    bool areas;
};

// With `site` (the static site's folder, as the guide's links reach it), each
// gauge's section holds the gauge live: the site opened at that gauge alone,
// to be operated in place.
std::string page(const std::vector<std::pair<std::string, std::vector<Drawn>>>& sections, const Texts& t,
                 int cockpit_w, const std::string& site) {
    std::ostringstream p;
    p << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>KORVANEL glass cockpit: pilot's guide</title>\n<style>\n"
         "body { font-family: sans-serif; max-width: 1000px; margin: 2em auto; padding: 0 1em; "
         "color: #1d1f23; line-height: 1.45; }\n"
         "img { max-width: 100%; height: auto; image-rendering: pixelated; border: 1px solid #888; }\n"
         "figure { display: inline-block; margin: 0.5em 1em 0.5em 0; vertical-align: top; }\n"
         "figcaption { font-size: 0.85em; color: #555; }\n"
         "section.gauge { border-top: 1px solid #ccc; margin-top: 2em; }\n"
         "ol.areas li { margin-bottom: 0.3em; }\n"
         "nav a { margin-right: 0.6em; }\n"
      << (site.empty() ? "" : "iframe.live { border: 1px solid #888; background: #222; max-width: 100%; }\n")
      << 
         "</style>\n</head>\n<body>\n"
         "<h1>KORVANEL glass cockpit " COCKPIT_VERSION ": pilot's guide</h1>\n"
         "<p>The 26 gauges of the cockpit, each drawn by day and at night (panel lights on) "
         "in cruise at flight level 180 on the autopilot, with what it shows and what a click "
         "on each of its areas does. Areas are numbered on the outlined picture from 1 (a scenario "
         "or the live page's click names area 1 as <code>\"area\": 0</code>: they count from 0); the cursor "
         "shows an arrow on areas that turn a value down or up, and a hand on buttons and "
         "switches. Areas marked <em>hold</em> repeat while the mouse button is held.</p>\n"
         "<figure><img src=\"cockpit.png\" width=\""
      << cockpit_w
      << "\" alt=\"The whole cockpit\"><figcaption>The whole cockpit as panel.cfg places it: "
         "overhead, glareshield, main panel, pedestal.</figcaption></figure>\n<nav>\n";
    for (const auto& [section, list] : sections) {
        p << "<p><b>" << html(section) << ":</b> ";
        for (const auto& d : list)
            p << "<a href=\"#" << d.g->name << "\">" << d.g->name << "</a>";
        p << "</p>\n";
    }
    p << "</nav>\n";
    for (const auto& [section, list] : sections) {
        p << "<h2>" << html(section) << "</h2>\n";
        for (const auto& d : list) {
            const std::string name = d.g->name;
            const GaugeText& gt = t.gauges.at(name);
            p << "<section class=\"gauge\" id=\"" << name << "\">\n<h3>" << name << ": " << html(gt.title)
              << "</h3>\n<p>" << html(gt.text) << "</p>\n";
            for (const char* when : {"day", "night"})
                p << "<figure><img src=\"" << name << "-" << when << ".png\" width=\"" << d.w * d.scale
                  << "\" height=\"" << d.h * d.scale << "\" alt=\"" << name << " by " << when
                  << "\"><figcaption>" << (std::strcmp(when, "day") == 0 ? "By day" : "At night") << " ("
                  << d.w << " x " << d.h << " pixels" << (d.scale > 1 ? ", enlarged" : "")
                  << ")</figcaption></figure>\n";
            if (d.areas) {
                auto areas = panelhost::Host::mouse_areas(d.g);
                p << "<h4>Clickable areas</h4>\n<figure><img src=\"" << name << "-areas.png\" alt=\"" << name
                  << " with its clickable areas numbered\"></figure>\n<ol class=\"areas\">\n";
                for (const auto& a : areas) {
                    p << "<li>" << html(t.areas.at(name).at(a.index));
                    if ((a.rect->flags & MOUSE_REPEAT_BIT) != 0)
                        p << " <em>(hold)</em>";
                    p << "</li>\n";
                }
                p << "</ol>\n";
            } else {
                p << "<p><em>Nothing to click: the gauge only shows.</em></p>\n";
            }
            if (!site.empty()) {
                // The site's page around the gauge: its bar of Night and
                // Sound above, its margins; the page starts the module when
                // the frame comes into view.
                const std::string url = html(site) + "/index.html?gauge=" + name;
                p << "<h4>Live</h4>\n<p>The gauge itself, running in this page in cruise at FL180"
                  << (d.areas ? ": click its areas as in the cockpit" : "") << " (<a href=\"" << url
                  << "\">open it alone</a>).</p>\n<iframe class=\"live\" src=\"" << url << "\" width=\""
                  << d.w + 24 << "\" height=\"" << d.h + 48 << "\" loading=\"lazy\" title=\"" << name
                  << " live\"></iframe>\n";
            }
            p << "</section>\n";
        }
    }
    p << "</body>\n</html>\n";
    return p.str();
}

int run_guide(int argc, char** argv) {
    std::string out, module = panelhost::default_module_path();
    fs::path texts_dir = SOURCE_ROOT / "resources" / "package";
    fs::path scenario = SOURCE_ROOT / "scenarios" / "demo" / "00-panel.json";
    bool check_only = false;
    std::string site;
    const std::vector<panelhost::Option> list = {
        {"--out", "DIR", "the folder to write into (made if needed); index.html is\n"
                         "written last, so a failed run leaves none",
         [&](const char* v) { out = v; }},
        {"--texts", "DIR", "the folder holding gauges.tsv and areas.tsv (default:\n"
                           "resources/package in the source tree)",
         [&](const char* v) { texts_dir = v; }},
        {"--scenario", "FILE", "the flight the pictures show: the scenario's \"vars\"\n"
                               "(default: scenarios/demo/00-panel.json, cruise at FL180)",
         [&](const char* v) { scenario = v; }},
        {"--site", "PATH", "each gauge's section holds the gauge live: the static site\n"
                           "(panelhost site --out DIR) opened at that gauge, PATH\n"
                           "being the site's folder as the guide reaches it (e.g.\n"
                           "site, after panelhost site --out GUIDE/site)",
         [&](const char* v) { site = v; }},
        panelhost::module_option(module),
        panelhost::fpu_precision_option(),
        {"--check", nullptr, "only check the tables against the module; write nothing",
         [&](const char*) { check_only = true; }},
    };
    const std::string usage = std::string(about) + panelhost::describe_options(list) + "\n" + exit_status;
    int code = panelhost::parse_options(argc, argv, "guide", list, usage, [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost guide --help'";
    });
    if (code >= 0)
        return code;
    if (out.empty() && !check_only) {
        std::fprintf(stderr, "panelhost guide: say which folder to write into with --out DIR\n");
        return 2;
    }
    try {
        panelhost::Host host(panelhost::load_module(module));
        const auto gauges = host.gauges();
        std::vector<std::string> errors;
        Texts texts = load_texts(texts_dir, gauges, errors);
        if (!errors.empty()) {
            for (const auto& e : errors)
                std::fprintf(stderr, "panelhost guide: %s\n", e.c_str());
            std::fprintf(stderr, "panelhost guide: the tables in %s do not match the module (%zu problem(s))\n",
                         texts_dir.string().c_str(), errors.size());
            return 2;
        }
        std::size_t area_count = 0;
        for (GaugeHeader* g : gauges)
            area_count += panelhost::Host::mouse_areas(g).size();
        if (check_only) {
            std::printf("panelhost guide: %s: a text for each of the %zu gauges and %zu mouse areas\n",
                        texts_dir.string().c_str(), gauges.size(), area_count);
            return 0;
        }

        panelhost::Scenario s;
        try {
            s = panelhost::load_scenario(scenario.string());
        } catch (const panelhost::ScenarioError& e) {
            std::fprintf(stderr, "panelhost guide: %s\n", e.what());
            return 2;
        }
        panelhost::render::Bitmaps bitmaps(host.module());
        for (const auto& v : s.vars) {
            switch (v.carry) {
            case panelhost::Carry::Number: host.vars().set_number(v.id, v.number); break;
            case panelhost::Carry::Bits: host.vars().set_bits(v.id, v.bits); break;
            case panelhost::Carry::Text: host.vars().set_text(v.id, v.text); break;
            }
        }
        host.start();
        for (GaugeHeader* g : gauges)
            host.install(g->name);
        // Twenty frames (a second) let the timers and the needles settle.
        u32 clock = 1000;
        auto settle = [&] {
            panelhost::FrameResult f;
            for (int n = 0; n < 20; ++n, clock += 55) {
                host.set_clock(clock);
                f = host.frame();
            }
            return f;
        };
        const fs::path dir = out;
        fs::create_directories(dir);
        fs::remove(dir / "index.html");

        const auto& layout = panelhost::render::default_layout();
        std::map<std::string, std::pair<Image, Image>> pictures;   // day, night, before enlarging
        for (bool night : {false, true}) {
            if (night)
                host.vars().set_number(VAR_PANEL_LIGHTS, 1);
            panelhost::FrameResult f = settle();
            panelhost::render::Lighting light{night, night};
            panelhost::render::Renderer renderer(bitmaps);
            if (!night)
                write_png(panelhost::render::draw_panel(renderer, host, f, light), dir / "cockpit.png");
            for (GaugeHeader* g : gauges) {
                auto chain = panelhost::Host::chain(g);
                const auto* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
                Image pic(root ? root->w : int(g->size), root ? root->h : int(g->size), BACKDROP);
                panelhost::render::Renderer own(bitmaps);
                if (const auto* gf = frame_of(f, g->name))
                    own.draw_gauge(g, *gf, pic, 0, 0, light);
                (night ? pictures[g->name].second : pictures[g->name].first) = std::move(pic);
            }
        }

        // Sections by where the gauge sits in the default cockpit.
        std::vector<std::pair<std::string, std::vector<Drawn>>> sections;
        for (const auto& a : layout.areas)
            sections.push_back({a.name, {}});
        std::size_t written = 1;
        for (const auto& p : layout.gauges) {
            GaugeHeader* g = host.gauge(p.gauge);
            if (g == nullptr)
                continue;
            auto& [day, night] = pictures.at(g->name);
            int s = picture_scale(day.w, day.h);
            Image big_day = enlarge(day, s);
            write_png(big_day, dir / (p.gauge + "-day.png"));
            write_png(enlarge(night, s), dir / (p.gauge + "-night.png"));
            written += 2;
            auto areas = panelhost::Host::mouse_areas(g);
            if (!areas.empty()) {
                // Areas need room for their numbers: at least twice the size
                // where the picture stays under 1000 pixels wide.
                int as = s == 1 && day.w * 2 <= 1000 ? 2 : s;
                write_png(areas_picture(as == s ? big_day : enlarge(day, as), as, areas),
                          dir / (p.gauge + "-areas.png"));
                ++written;
            }
            Drawn d{g, day.w, day.h, s, !areas.empty()};
            std::string section = "OTHER";
            for (const auto& a : layout.areas)
                if (p.x >= a.x && p.x < a.x + a.w && p.y >= a.y && p.y < a.y + a.h) {
                    section = a.name;
                    break;
                }
            auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& x) { return x.first == section; });
            if (it == sections.end())
                it = sections.insert(sections.end(), {section, {}});
            it->second.push_back(d);
        }
        for (auto& [name, list] : sections)   // "MAIN PANEL" -> "Main panel"
            std::transform(name.begin() + 1, name.end(), name.begin() + 1,
                           [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
        std::erase_if(sections, [](const auto& x) { return x.second.empty(); });
        host.stop();

        std::string error;
        if (!panelhost::write_output((dir / "index.html").string(), page(sections, texts, layout.w / 2, site), &error))
            throw std::runtime_error(error);
        std::printf("panelhost guide: %s/index.html with %zu pictures (%zu gauges, %zu mouse areas)\n",
                    dir.string().c_str(), written, gauges.size(), area_count);
        return 0;
    } catch (const panelhost::LoadError& e) {
        std::fprintf(stderr, "panelhost guide: %s\n", e.what());
        return 2;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "panelhost guide: cannot write into %s: %s\n", out.c_str(), e.code().message().c_str());
        return 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "panelhost guide: %s\n", e.what());
        return 1;
    }
}

panelhost::Register reg{"guide", "write the pilot's guide: every gauge pictured, what it shows, what its areas do",
                        run_guide};

}  // namespace
