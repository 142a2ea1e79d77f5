// panelhost gauges: what the simulator would find in the module.
#include <cstdint>
#include <cstdio>
#include <cstring>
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

std::string hex(u32 v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%x", v);
    return s;
}

// A source variable by its id (0: the slot is unused).
nlohmann::json source(const MODULE_VAR& v) { return hex(v.id); }

// An axis of a slider, moving image or sprite: its variable, its callback
// and the numbers that turn the callback's value into pixels or degrees.
nlohmann::json axis(const MODULE_VAR& v, ElementCallback cb, nlohmann::json numbers) {
    numbers["source"] = source(v);
    numbers["callback"] = cb != nullptr;
    return numbers;
}

// Everything of an element that the module's tables set, as the host reads
// it after the module's start routine: the common header, then the fields of
// its kind. Which callback is named is not listed, only whether there is one.
nlohmann::json element_record(const ElementHeader* e) {
    nlohmann::json failure = nullptr;
    if (e->failure != nullptr) {
        failure = nlohmann::json::array();
        for (const FailurePair* f = e->failure; f->key != 0; ++f)
            failure.push_back({f->key, f->action});
    }
    nlohmann::json r = {{"kind", kind_name(e->kind)},
                        {"bitmap", e->bitmap == NO_BITMAP ? std::string("none") : hex(e->bitmap)},
                        {"position", {e->position.x, e->position.y}},
                        {"reference", {e->reference.x, e->reference.y}},
                        {"failure", failure},
                        {"image_flags", hex(e->image_flags)},
                        {"special", e->special}};
    switch (e->kind) {
    case ELEMENT_NEEDLE: {
        const auto* n = reinterpret_cast<const NeedleElement*>(e);
        nlohmann::json scale = nlohmann::json::array();
        for (u32 i = 0; i < n->nonlinearity_count && n->nonlinearity != nullptr; ++i) {
            const NonlinearityEntry& p = n->nonlinearity[i];
            scale.push_back({p.point.x, p.point.y, p.value});
        }
        r["source"] = source(n->source);
        r["scale"] = scale;
        r["max_degrees_per_tick"] = n->max_degrees_per_tick;
        r["callback"] = n->callback != nullptr;
        break;
    }
    case ELEMENT_STRING: {
        const auto* t = reinterpret_cast<const StringElement*>(e);
        r["sources"] = {source(t->source[0]), source(t->source[1]), source(t->source[2])};
        r["box"] = {t->box_w, t->box_h};
        r["chars"] = t->char_count;
        r["font"] = std::string(t->font, strnlen(t->font, sizeof t->font));
        r["font_weight"] = t->font_weight;
        r["charset"] = t->charset;
        r["draw_flags"] = hex(t->draw_flags);
        r["colors"] = {{"text", hex(t->text_color)},
                       {"background", hex(t->background_color)},
                       {"highlight", hex(t->highlight_color)}};
        r["callback"] = t->callback != nullptr;
        break;
    }
    case ELEMENT_SLIDER: {
        const auto* l = reinterpret_cast<const SliderElement*>(e);
        r["x"] = axis(l->source_x, l->callback_x, {{"scale", l->scale_x}});
        r["y"] = axis(l->source_y, l->callback_y, {{"scale", l->scale_y}});
        break;
    }
    case ELEMENT_ICON: {
        const auto* i = reinterpret_cast<const IconElement*>(e);
        r["source"] = source(i->source);
        r["switch_type"] = i->switch_type;
        r["frames"] = i->frames;
        r["callback"] = i->callback != nullptr;
        break;
    }
    case ELEMENT_MOVING: {
        const auto* m = reinterpret_cast<const MovingElement*>(e);
        r["x"] = axis(m->source_x, m->callback_x, {{"min", m->min_x}, {"max", m->max_x}});
        r["y"] = axis(m->source_y, m->callback_y, {{"min", m->min_y}, {"max", m->max_y}});
        break;
    }
    case ELEMENT_SPRITE: {
        const auto* p = reinterpret_cast<const SpriteElement*>(e);
        r["x"] = axis(p->source_x, p->callback_x, {{"scale", p->scale_x}});
        r["y"] = axis(p->source_y, p->callback_y, {{"scale", p->scale_y}});
        r["rotation"] = axis(p->source_rotation, p->callback_rotation, {{"scale", p->scale_rotation}});
        r["texture_scale"] = {p->texture_scale_x, p->texture_scale_y};
        break;
    }
    default: break;
    }
    return r;
}

int run_gauges(int argc, char** argv) {
    bool json = false;
    std::string module = panelhost::default_module_path();
    const std::vector<panelhost::Option> list = {
        {"--json", nullptr, "one JSON document instead of a table", [&](const char*) { json = true; }},
        panelhost::module_option(module),
        panelhost::fpu_precision_option(),
    };
    const std::string usage =
        "usage: panelhost gauges [--json] [--module PATH]\n\n"
        "Loads the module as the simulator does (Linkage, ImportTable, start routine),\n"
        "lists every gauge: name, default size, root bitmap and its size in pixels,\n"
        "elements in its chain, "
        "mouse areas (key event or callback) and whether it has a gauge callback;\n"
        "then calls the module's end routine. --json adds every element's fields\n"
        "(chain: position, bitmap, flags, failure list, sources, scales, fonts...).\n\n" +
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
            nlohmann::json records = nlohmann::json::array();
            for (ElementHeader* e : chain) {
                kinds.push_back(kind_name(e->kind));
                records.push_back(element_record(e));
            }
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
                            {"chain", records},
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
