// The default cockpit: overhead panel at the top, the glareshield with the
// autopilot panels and annunciators, the main instrument panel (standby
// instruments and clock on the left, attitude and situation displays, the
// navigation and engine displays, gear and flight-control indicators), and
// the pedestal with the power levers below.
#include <algorithm>

#include "panelhost/render/render.h"

namespace panelhost::render {

const Layout& default_layout() {
    static const Layout layout = {
        1440,
        1290,
        {
            {"OVERHEAD", 0, 0, 1440, 300},
            {"GLARESHIELD", 0, 300, 1440, 130},
            {"MAIN PANEL", 0, 430, 1440, 580},
            {"PEDESTAL", 420, 1010, 600, 280},
        },
        {
            // Overhead.
            {"OH", 40, 30},
            {"MOH", 680, 30},
            {"OHB", 1010, 36},
            {"GS1", 680, 90},
            {"GS2", 680, 110},
            {"GS3", 730, 110},
            {"GS4", 804, 110},
            {"GS5", 870, 106},
            {"GS6", 970, 110},
            // Glareshield.
            {"WCOMP", 682, 262},
            {"ANN", 150, 330},
            {"AP1", 560, 325},
            {"AP2", 945, 320},
            {"GPWS", 1020, 330},
            {"GPS", 1060, 336},
            // Main panel.
            {"SATT", 20, 450},
            {"CLK", 85, 800},
            {"EADI", 370, 450},
            {"EHSI", 370, 744},
            {"ND", 840, 450},
            {"EFIS3", 1170, 450},
            {"PFCS", 840, 712},
            {"FLAP", 840, 782},
            {"GEAR", 1180, 712},
            {"LDGGS", 1300, 712},
            // Pedestal.
            {"PWR", 520, 1026},
        },
    };
    return layout;
}

namespace {

void fill(Image& img, int x, int y, int w, int h, uint32_t c) {
    for (int yy = std::max(y, 0); yy < std::min(y + h, img.h); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, img.w); ++xx)
            img.px[std::size_t(yy) * img.w + xx] = c;
}

uint32_t shade(uint32_t c, unsigned dim) {
    unsigned r = (c >> 16 & 0xFF) * dim >> 8, g = (c >> 8 & 0xFF) * dim >> 8, b = (c & 0xFF) * dim >> 8;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void paint_panel(Image& canvas, const Layout& layout, const Lighting& light) {
    unsigned dim = light.night ? 64 : 256;
    fill(canvas, 0, 0, canvas.w, canvas.h, shade(0xFF16171A, dim));
    for (const Area& a : layout.areas) {
        uint32_t base = a.name == "GLARESHIELD" ? 0xFF2A2C31 : a.name == "OVERHEAD" ? 0xFF555B63 : 0xFF474C54;
        fill(canvas, a.x, a.y, a.w, a.h, shade(base, dim));
        fill(canvas, a.x, a.y, a.w, 2, shade(0xFF6A7078, dim));
        fill(canvas, a.x, a.y + a.h - 2, a.w, 2, shade(0xFF202226, dim));
    }
}

}  // namespace panelhost::render
