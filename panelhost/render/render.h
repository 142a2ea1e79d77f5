// Drawing the gauges as the simulator would: each gauge from its element
// chain, the values its elements answered in a frame, and the module's own
// bitmaps. The rules are written down in DRAWING.md beside this file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panelhost/core/host.h"

namespace panelhost::render {

// A picture in 0xAARRGGBB, premultiplied alpha.
struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Image() = default;
    Image(int w_, int h_, uint32_t fill = 0xFF000000u) : w(w_), h(h_), px(std::size_t(w_) * h_, fill) {}
    uint32_t at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

// One of the module's bitmaps, 8 bits per pixel with its palette.
struct Bitmap {
    u32 id = 0;
    int w = 0, h = 0;
    std::vector<uint8_t> index;          // top row first
    std::array<uint32_t, 256> palette{};  // 0xFFRRGGBB
    // The picture with palette index 0 (the key colour) made transparent, or
    // every pixel opaque.
    const Image& argb(bool keyed) const;

private:
    mutable std::unique_ptr<Image> keyed_, opaque_;
};

// The bitmaps a loaded module carries. Throws LoadError naming the module
// when it carries none or a bitmap cannot be read.
class Bitmaps {
public:
    explicit Bitmaps(const Module& module);
    const Bitmap* find(u32 id) const;   // null when the module has no such id
    std::vector<u32> ids() const;

private:
    std::map<u32, Bitmap> bitmaps_;
};

// Reads an 8-bit uncompressed BMP file. Throws std::runtime_error saying
// what is wrong with it.
Bitmap decode_bmp(u32 id, const unsigned char* data, std::size_t size);

// picture coordinates -> gauge coordinates
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;   // x' = a x + b y + tx, y' = c x + d y + ty
    double x(double px, double py) const { return a * px + b * py + tx; }
    double y(double px, double py) const { return c * px + d * py + ty; }
    Affine inverse() const;
};

// Where a needle of a nonlinearity table points for a value: degrees
// clockwise from the bitmap's +x axis (screen coordinates).
double table_angle(const NeedleElement* n, double value);

// A whole-pixel step, rounding halves away from zero; NaN gives 0.
int pixel_round(double v);

struct Lighting {
    bool night = false;          // a dark cockpit: unlit surfaces dimmed
    bool panel_lights = false;   // variable 0xa: the lit legends glow
};

class Renderer {
public:
    explicit Renderer(const Bitmaps& bitmaps);

    // Draws a gauge's elements, as answered in `frame`, onto `canvas` with
    // the gauge's top-left corner at (ox, oy).
    void draw_gauge(GaugeHeader* g, const GaugeFrame& frame, Image& canvas, int ox, int oy, const Lighting& light = {});

    // Where the host puts an element's bitmap for a result: picture pixel
    // coordinates (continuous, (0,0) the top-left corner) to gauge
    // coordinates. For moving images and sprites it places the moving
    // picture. Needles use the angle the rate limit has let them reach.
    Affine placement(ElementHeader* e, const ElementResult& r);

    // The angle a needle is drawn at for a value before any rate limit:
    // degrees clockwise from the bitmap's +x axis.
    static double needle_target(const NeedleElement* n, double value);

    // Forget where needles were (the next frame draws them at their values).
    void reset_needles() { needles_.clear(); }

    const Bitmaps& bitmaps() const { return bitmaps_; }

private:
    void draw_string(const StringElement* s, const ElementResult& r, Image& canvas, int ox, int oy, unsigned dim);
    double needle_angle(const NeedleElement* n, double value, bool advance);

    const Bitmaps& bitmaps_;
    std::map<const ElementHeader*, double> needles_;
    std::map<const ElementHeader*, double> needles_next_;
};

// Draws `src` onto `dst` with its top-left at (x, y), clipped to `clip`
// (x0, y0, x1, y1 in dst) and dimmed by dim/256.
void blit(const Image& src, Image& dst, int x, int y, const std::array<int, 4>& clip, unsigned dim = 256);
// Draws `src` through `to_dst` (picture -> destination), bilinear.
void blit_affine(const Image& src, Image& dst, const Affine& to_dst, const std::array<int, 4>& clip,
                 unsigned dim = 256);

// Text in the faces the gauges name ("Courier New", "Arial", "quartz").
class Text {
public:
    static Text& instance();
    // Text centred in a box, one line, colour 0x00BBGGRR.
    void draw(Image& dst, int x, int y, int w, int h, const std::string& face, u32 weight, u32 chars,
              const std::string& text, u32 colour, const std::array<int, 4>& clip, unsigned dim = 256);

private:
    Text();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// PNG output. Throws std::runtime_error naming the file.
void write_png(const Image& img, const std::string& path);

// The default cockpit: where each of the 26 gauges sits.
struct Placement {
    std::string gauge;
    int x, y;
};
struct Area {
    std::string name;
    int x, y, w, h;
};
struct Layout {
    int w, h;
    std::vector<Area> areas;   // main panel, glareshield, pedestal, overhead
    std::vector<Placement> gauges;
};
const Layout& default_layout();

// The painted panel the gauges are mounted on.
void paint_panel(Image& canvas, const Layout& layout, const Lighting& light);

// One frame of the whole cockpit in the default layout (gauges not in the
// frame are left out), or of the named gauges side by side. Throws
// HostError for an unknown gauge name.
Image draw_panel(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light);
Image draw_gauges(Renderer& r, Host& host, const FrameResult& frame, const std::vector<std::string>& names,
                  const Lighting& light);

// Writes each frame it is handed as PNG files in a folder (made if needed):
// GAUGE-000001.png per installed gauge, or panel-000001.png for the whole
// cockpit. Needles keep turning at their rate from frame to frame. The
// first failure stops the writing and is kept in error().
class FrameWriter {
public:
    FrameWriter(Host& host, const std::string& dir, bool panel);   // throws std::runtime_error
    void write(const FrameResult& f);
    const std::string& error() const { return error_; }
    unsigned written() const { return written_; }

private:
    Host& host_;
    std::string dir_;
    bool panel_;
    Bitmaps bitmaps_;
    Renderer renderer_;
    std::string error_;
    unsigned written_ = 0;
};

}  // namespace panelhost::render
