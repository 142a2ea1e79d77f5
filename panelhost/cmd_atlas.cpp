// panelhost atlas: a contact sheet of every bitmap the module carries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/render/render.h"

namespace {

using panelhost::render::Image;

void checker(Image& img, int x0, int y0, int w, int h) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, img.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, img.w); ++x)
            img.px[std::size_t(y) * img.w + x] = ((x / 6 + y / 6) & 1) ? 0xFF3A3A3Eu : 0xFF2C2C30u;
}

int run_atlas(int argc, char** argv) {
    std::string out, module = panelhost::default_module_path();
    const std::vector<panelhost::Option> list = {
        {"--out", "FILE.png", "where to write the sheet", [&](const char* v) { out = v; }},
        panelhost::module_option(module),
        panelhost::fpu_precision_option(),
    };
    const std::string usage =
        "usage: panelhost atlas --out FILE.png [--module PATH]\n\n"
        "Loads the module and draws every bitmap it carries on one sheet, each\n"
        "labelled with its id and size. The key colour (transparent where an\n"
        "element asks for it) shows as a grey check. Bitmaps taller than 360\n"
        "pixels are folded into side-by-side columns.\n\n" +
        panelhost::describe_options(list) +
        "\nExit status: 0, 2 for a usage error or a module that cannot be used, 1 when\n"
        "the file cannot be written.\n";
    int code = panelhost::parse_options(argc, argv, "atlas", list, usage, [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost atlas --help'";
    });
    if (code >= 0)
        return code;
    if (out.empty()) {
        std::fprintf(stderr, "panelhost atlas: say where to write the sheet with --out FILE.png\n");
        return 2;
    }
    try {
        panelhost::Module m = panelhost::load_module(module);
        panelhost::render::Bitmaps bitmaps(m);
        const int sheet_w = 1900, fold = 360, pad = 8, label = 14;
        // Shelf packing in id order.
        struct Cell {
            const panelhost::render::Bitmap* b;
            int x, y, w, h, cols;
        };
        std::vector<Cell> cells;
        int x = pad, y = pad, shelf = 0;
        for (u32 id : bitmaps.ids()) {
            const auto* b = bitmaps.find(id);
            int cols = (b->h + fold - 1) / fold;
            int w = cols > 1 ? cols * (b->w + 3) : b->w;
            int h = std::min(b->h, fold);
            int cw = std::max(w, 74);
            if (x + cw > sheet_w - pad) {
                x = pad;
                y += shelf + label + pad;
                shelf = 0;
            }
            cells.push_back({b, x, y, w, h, cols});
            x += cw + pad;
            shelf = std::max(shelf, h);
        }
        Image sheet(sheet_w, y + shelf + label + pad, 0xFF101013u);
        std::array<int, 4> all = {0, 0, sheet.w, sheet.h};
        for (const auto& c : cells) {
            const Image& pic = c.b->argb(true);
            for (int k = 0; k < c.cols; ++k) {
                int cx = c.x + k * (c.b->w + 3);
                int part = std::min(fold, c.b->h - k * fold);
                checker(sheet, cx, c.y, c.b->w, part);
                panelhost::render::blit(pic, sheet, cx, c.y - k * fold, {cx, c.y, cx + c.b->w, c.y + part});
            }
            char text[48];
            std::snprintf(text, sizeof text, "0x%x %dx%d", c.b->id, c.b->w, c.b->h);
            panelhost::render::Text::instance().draw(sheet, c.x, c.y + c.h + 1, 74, label - 2, "Arial", 400, 14, text,
                                                     0xdcdcdc, all);
        }
        panelhost::render::write_png(sheet, out);
        std::printf("panelhost atlas: %zu bitmaps on %s (%d x %d)\n", cells.size(), out.c_str(), sheet.w, sheet.h);
        return 0;
    } catch (const panelhost::LoadError& e) {
        std::fprintf(stderr, "panelhost atlas: %s\n", e.what());
        return 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "panelhost atlas: %s\n", e.what());
        return 1;
    }
}

panelhost::Register reg{"atlas", "draw every bitmap of the module on one labelled sheet", run_atlas};

}  // namespace
