// The frames of a scenario as PNG files: each installed gauge on its own,
// or the whole cockpit, one picture per frame.
#include <cstdio>
#include <filesystem>

#include "panelhost/render/render.h"

namespace panelhost::render {

FrameWriter::FrameWriter(Host& host, const std::string& dir, bool panel)
    : host_(host), dir_(dir), panel_(panel), bitmaps_(host.module()), renderer_(bitmaps_) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec)
        throw std::runtime_error(dir_ + ": cannot make the frames folder: " + ec.message());
}

void FrameWriter::write(const FrameResult& f) {
    if (!error_.empty())
        return;
    try {
        Lighting light;
        light.panel_lights = host_.vars().value(0xa) != 0;
        char num[32];
        std::snprintf(num, sizeof num, "%06u", f.frame);
        if (panel_) {
            write_png(draw_panel(renderer_, host_, f, light), dir_ + "/panel-" + num + ".png");
        } else {
            for (const auto& g : f.gauges)
                write_png(draw_gauges(renderer_, host_, f, {g.gauge}, light), dir_ + "/" + g.gauge + "-" + num + ".png");
        }
        ++written_;
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

}  // namespace panelhost::render
