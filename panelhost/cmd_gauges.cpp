// panelhost gauges: what the simulator would find in the module.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/system.h"

namespace {

const char* kind_name(u32 kind) {
    static const char* names[] = {"static", "needle", "string", "slider", "icon", "moving", "sprite"};
    return kind < 7 ? names[kind] : "unknown";
}

int run_gauges(int argc, char** argv) {
    bool json = false;
    std::string module = panelhost::default_module_path();
    const std::vector<panelhost::Option> list = {
        {"--json", nullptr, "one JSON document instead of a table", [&](const char*) { json = true; }},
        panelhost::module_option(module),
    };
    const std::string usage =
        "usage: panelhost gauges [--json] [--module PATH]\n\n"
        "Loads the module as the simulator does (Linkage, ImportTable, start routine),\n"
        "lists every gauge: name, default size, root bitmap and its size in pixels,\n"
        "elements in its chain, "
        "mouse areas (key event or callback) and whether it has a gauge callback;\n"
        "then calls the module's end routine.\n\n" +
        panelhost::describe_options(list) + "\nExit status: 0, or 2 when the module cannot be used.\n";
    int code = panelhost::parse_options(argc, argv, "gauges", list, usage, [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost gauges --help'";
    });
    if (code >= 0)
        return code;
    try {
        panelhost::Host host(panelhost::load_module(module));
        host.start();
        nlohmann::json list = nlohmann::json::array();
        for (GaugeHeader* g : host.gauges()) {
            auto chain = panelhost::Host::chain(g);
            nlohmann::json areas = nlohmann::json::array();
            for (const auto& a : panelhost::Host::mouse_areas(g)) {
                nlohmann::json area = {{"index", a.index},
                                       {"box", {a.rect->x, a.rect->y, a.rect->w, a.rect->h}},
                                       {"cursor", a.rect->cursor},
                                       {"flags", a.rect->flags}};
                if (a.rect->key_event != 0) {
                    char id[16];
                    std::snprintf(id, sizeof id, "0x%x", a.rect->key_event);
                    area["key_event"] = id;
                } else {
                    area["callback"] = a.rect->callback != nullptr;
                }
                areas.push_back(area);
            }
            nlohmann::json kinds = nlohmann::json::array();
            for (ElementHeader* e : chain)
                kinds.push_back(kind_name(e->kind));
            char bitmap[16];
            u32 root_id = chain.empty() ? 0u : chain[0]->bitmap;
            std::snprintf(bitmap, sizeof bitmap, "0x%x", root_id);
            auto [root_w, root_h] = panelhost::sys::bitmap_size(host.module(), root_id);
            list.push_back({{"name", g->name},
                            {"size", g->size},
                            {"root_bitmap", bitmap},
                            {"root_size", {root_w, root_h}},
                            {"elements", chain.size()},
                            {"element_kinds", kinds},
                            {"mouse_table", g->mouse != nullptr},
                            {"mouse_areas", areas},
                            {"gauge_callback", g->callback != nullptr}});
        }
        host.stop();
        if (json) {
            std::cout << nlohmann::json{{"module", module}, {"gauges", list}}.dump(1) << "\n";
        } else {
            std::printf("%-3s %-6s %5s %-8s %-9s %8s %-22s %s\n", "no", "name", "size", "root", "root size",
                        "elements", "mouse areas", "gauge callback");
            int no = 1;
            for (const auto& g : list) {
                std::string mouse = "none";
                if (g["mouse_table"].get<bool>()) {
                    int keys = 0, cbs = 0;
                    for (const auto& a : g["mouse_areas"])
                        a.contains("key_event") ? ++keys : ++cbs;
                    mouse = std::to_string(keys + cbs) + " (" + std::to_string(keys) + " key, " +
                            std::to_string(cbs) + " callback)";
                }
                std::string root_size = std::to_string(g["root_size"][0].get<int>()) + " x " +
                                        std::to_string(g["root_size"][1].get<int>());
                std::printf("%-3d %-6s %5u %-8s %-9s %8zu %-22s %s\n", no++, g["name"].get<std::string>().c_str(),
                            g["size"].get<unsigned>(), g["root_bitmap"].get<std::string>().c_str(), root_size.c_str(),
                            g["elements"].get<std::size_t>(), mouse.c_str(),
                            g["gauge_callback"].get<bool>() ? "yes" : "no");
            }
        }
        return 0;
    } catch (const panelhost::LoadError& e) {
        std::fprintf(stderr, "panelhost gauges: %s\n", e.what());
        return 2;
    }
}

panelhost::Register reg{"gauges", "list the module's gauges as the simulator finds them", run_gauges};

}  // namespace
