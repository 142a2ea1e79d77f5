// Drawing the gauges as the simulator would: each gauge from its element
// chain, the values its elements answered in a frame, and the module's own
// bitmaps. The rules are written down in DRAWING.md beside this file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/session.h"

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
    std::vector<u32> ids() const;   // in increasing order

private:
    std::unordered_map<u32, Bitmap> bitmaps_;   // looked up for every element drawn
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

// Where a picture's drawn (not fully clear) pixels are, found once for a
// picture drawn turned frame after frame.
struct Coverage {
    static constexpr int BLOCK = 8;
    std::array<int, 4> bounds{};   // opaque_bounds
    int cols = 0;                  // blocks of BLOCK x BLOCK pixels in a row of them
    // 0 where a block, with the column right of it and the row below it,
    // holds a drawn pixel; elsewhere the four taps about a point in the block
    // are clear, and the value is how many blocks away, across or down, the
    // nearest block holding one is (at most 255): a walk through the picture
    // may pass over that many blocks less one without looking.
    std::vector<uint8_t> blocks;
};
Coverage coverage(const Image& img);

// Where each row of a picture draws: spans of opaque pixels, copied whole,
// and of half-clear ones, blended; its clear pixels are in no span. Found
// once for a picture drawn frame after frame.
struct Runs {
    struct Span {
        int x0, x1;   // [x0, x1) of the row
        bool opaque;
    };
    std::vector<uint32_t> rows;   // row y: spans[rows[y]] up to spans[rows[y + 1]]
    std::vector<Span> spans;
};
Runs runs(const Image& img);

// The destination pixels a picture drawn next paints over, whatever lies
// there: the opaque spans of `runs` (runs() of that picture) with its
// top-left at (x, y).
struct Overdrawn {
    const Runs* runs = nullptr;
    int x = 0, y = 0;
};

struct Lighting {
    bool night = false;          // a dark cockpit: unlit surfaces dimmed
    bool panel_lights = false;   // the panel-lights switch is on: the lit legends glow
};

// Whether the panel-lights switch (VAR_PANEL_LIGHTS) is on in `vars`.
inline bool panel_lights_on(const Variables& vars) { return vars.value(VAR_PANEL_LIGHTS) != 0; }

class Renderer {
public:
    explicit Renderer(const Bitmaps& bitmaps);

    // Draws a gauge's elements, as answered in `frame`, onto `canvas` with
    // the gauge's top-left corner at (ox, oy). Returns the rectangle (x0, y0,
    // x1, y1 in canvas) outside which it left every pixel as it was: the
    // gauge and any readout box reaching beyond it.
    std::array<int, 4> draw_gauge(GaugeHeader* g, const GaugeFrame& frame, Image& canvas, int ox, int oy,
                                  const Lighting& light = {});

    // The rectangle draw_gauge leaves every pixel outside of, without drawing.
    std::array<int, 4> gauge_box(GaugeHeader* g, int ox, int oy) const;

    // The background that draw_gauge, for `frame`, paints first, where it
    // lands in the canvas: what lay there before shows nowhere in its
    // opaque spans. Null runs when it paints none first.
    Overdrawn paints_over(GaugeHeader* g, const GaugeFrame& frame, int ox, int oy);

    // The angles the gauge's needles would be drawn at for `frame`, in chain
    // order, without turning them.
    void needle_angles(GaugeHeader* g, const GaugeFrame& frame, std::vector<double>& out);

    // Where the host puts an element's bitmap for a result: picture pixel
    // coordinates (continuous, (0,0) the top-left corner) to gauge
    // coordinates. For moving images and sprites it places the moving
    // picture. Needles use the angle the rate limit has let them reach.
    Affine placement(ElementHeader* e, const ElementResult& r);

    // The angle a needle is drawn at for a value before any rate limit:
    // degrees clockwise from the bitmap's +x axis.
    static double needle_target(const NeedleElement* n, double value);

    // Turns the gauge's needles as draw_gauge would, without drawing: for a
    // frame that is not drawn.
    void advance(GaugeHeader* g, const GaugeFrame& frame);

    // Forget where needles were (the next frame draws them at their values).
    void reset_needles() { needles_.clear(); }

    const Bitmaps& bitmaps() const { return bitmaps_; }

    // Draws with the plain pixel loops (namespace reference) rather than the
    // fast ones: for checking that both draw the same pictures.
    void use_reference_pixels(bool on) { reference_pixels_ = on; }

private:
    std::array<int, 4> gauge_clip(GaugeHeader* g, const std::vector<ElementHeader*>& chain, int ox, int oy) const;
    const Coverage* coverage_of(const Image& pic);
    const Runs* runs_of(const Image& pic);
    void draw_string(const StringElement* s, const ElementResult& r, Image& canvas, int ox, int oy, unsigned dim);
    double needle_angle(const NeedleElement* n, double value, bool advance);

    const Bitmaps& bitmaps_;
    std::map<const ElementHeader*, double> needles_;
    std::map<const ElementHeader*, double> needles_next_;
    std::unordered_map<const Image*, Coverage> coverage_;   // of the bitmaps' pictures drawn turned
    std::unordered_map<const Image*, Runs> runs_;           // of the bitmaps' pictures drawn straight
    bool reference_pixels_ = false;
};

// Draws `src` onto `dst` with its top-left at (x, y), clipped to `clip`
// (x0, y0, x1, y1 in dst) and dimmed by dim/256. `spans`, when given, is
// runs(src): its rows are not searched for what to draw.
void blit(const Image& src, Image& dst, int x, int y, const std::array<int, 4>& clip, unsigned dim = 256,
          const Runs* spans = nullptr);
// Draws `src` through `to_dst` (picture -> destination), bilinear. `cover`,
// when given, is coverage(src): taps known to be clear are not visited.
// Pixels `later` paints over are left as they were: drawn next, that picture
// leaves them as the plain loop's drawing and its own would.
void blit_affine(const Image& src, Image& dst, const Affine& to_dst, const std::array<int, 4>& clip,
                 unsigned dim = 256, const Coverage* cover = nullptr, const Overdrawn& later = {});
// How many destination pixels the turned-picture loop mixes at once inside
// the picture: two (SSE2, every x86-64 processor), eight (AVX2) or sixteen
// (AVX-512 with its byte, word and 256-bit forms). The widest the processor
// runs is chosen at start.
enum class Lanes { two = 2, eight = 8, sixteen = 16 };
Lanes turned_lanes();
// Makes blit_affine mix `lanes` pixels at once; false, changing nothing, when
// this processor cannot. For checking each width against the plain loops.
bool use_turned_lanes(Lanes lanes);
// The smallest rectangle (x0, y0, x1, y1) holding every pixel of `img` that
// is not fully clear (all zero when there is none).
std::array<int, 4> opaque_bounds(const Image& img);

// The same pixel work as plain loops, one pixel at a time: the fast versions
// above write exactly the pixels these write.
namespace reference {
void blit(const Image& src, Image& dst, int x, int y, const std::array<int, 4>& clip, unsigned dim = 256);
void blit_affine(const Image& src, Image& dst, const Affine& to_dst, const std::array<int, 4>& clip,
                 unsigned dim = 256);
}  // namespace reference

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
// The rectangle (x, y, w, h) of `img` as a PNG, at zlib `level` (1 fastest,
// 9 smallest). Throws std::runtime_error when encoding fails.
std::string encode_png(const Image& img, int x, int y, int w, int h, int level);

// The default cockpit: where each of the 26 gauges sits.
struct Placement {
    std::string gauge;
    int x, y;
    int scale = 1;   // each of the gauge's pixels drawn as scale x scale (a builder's screens)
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
// The default layout's painted panel, painted once for day and once for night.
const Image& painted_panel(const Lighting& light);

// One frame of the whole cockpit in the default layout (gauges not in the
// frame are left out), or of the named gauges side by side. Throws
// HostError for an unknown gauge name.
Image draw_panel(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light);
Image draw_gauges(Renderer& r, Host& host, const FrameResult& frame, const std::vector<std::string>& names,
                  const Lighting& light);

// The whole cockpit drawn frame after frame on one kept picture. A gauge
// whose elements answered as when it was last drawn (values, texts, colours,
// visibility, flags, needle angles, the same lighting) is left as it is; the
// others, and every gauge whose rectangle overlaps one of them, get the
// painted panel back in their rectangles and are drawn again. Each picture is
// the one draw_panel draws.
class CockpitCanvas {
public:
    const Image& draw(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light);
    // The rectangles (x0, y0, x1, y1) drawn again by the last draw: outside
    // them the picture is the one before.
    const std::vector<std::array<int, 4>>& changed() const { return changed_; }

private:
    struct Place {
        bool drawn = false;                  // the gauge shows on the canvas
        GaugeHeader* gauge = nullptr;
        std::array<int, 4> box{};            // where it draws
        std::vector<ElementResult> results;  // what it showed
        std::vector<u32> flags;              // its elements' image flags then
        std::vector<double> angles;          // its needles' angles then
    };
    Image canvas_;
    const Image* painted_ = nullptr;   // what canvas_ was painted from
    const Renderer* renderer_ = nullptr;
    Lighting light_;
    std::vector<Place> places_;        // one per place of the layout
    std::vector<std::array<int, 4>> changed_;
    std::vector<double> angles_;
    std::vector<char> dirty_;
};

// An animated PNG (APNG), written as the frames come: each frame stores only
// the rectangle that changed since the one before, and shows until the next
// one's clock time (a still lasts at most `longest_ms`, so that long waits
// do not stall the animation). Viewers without animation show the first
// frame. Written beside its name and moved into place by finish().
class AnimatedPng {
public:
    AnimatedPng(const std::string& path, int w, int h, unsigned longest_ms = 2000);   // throws std::runtime_error
    ~AnimatedPng();
    AnimatedPng(const AnimatedPng&) = delete;
    AnimatedPng& operator=(const AnimatedPng&) = delete;
    // A frame at clock time `clock_ms`; the same size as the animation.
    void add(const Image& frame, u32 clock_ms);   // throws std::runtime_error
    // The last frame shows for `last_ms`; then the file is complete.
    void finish(unsigned last_ms);   // throws std::runtime_error
    unsigned frames() const { return frames_; }

private:
    void write_chunk(const char* type, const std::vector<uint8_t>& data);
    void flush_pending(unsigned delay_ms);

    std::string path_;
    OutputFile out_;
    int w_, h_;
    unsigned longest_ms_;
    Image last_;                     // the picture as the animation shows it so far
    std::vector<uint8_t> pending_;   // the latest frame's fcTL fields and compressed data, not yet written
    std::array<int, 4> pending_box_{};
    bool have_pending_ = false;
    u32 pending_clock_ = 0;
    unsigned frames_ = 0;
    uint32_t sequence_ = 0;
};

// Half the size: each pixel the mean of four.
Image half_size(const Image& img);

// `s` times the size, by whole pixels: each pixel drawn as an s x s block, as a
// browser shows a picture scaled by whole device pixels without smoothing.
Image enlarge(const Image& img, int s);

// Which frames a FrameWriter draws, and what it makes of them.
struct FrameOptions {
    std::string dir;      // a PNG per drawn frame in this folder (made if needed); empty: none
    bool panel = false;   // the whole cockpit per frame (panel-000001.png) rather than each gauge (EADI-000001.png)
    // 1 draws every frame. N > 1 draws the first and the last frame, every
    // Nth frame, and each frame in which a picture changed: an icon's frame
    // (a lamp, a flag, a switch), an element shown or hidden, a readout's
    // colour.
    unsigned every = 1;
    std::string preview;  // an animated PNG of the whole cockpit at half size, of the drawn frames; empty: none
};

// Draws the frames it is handed. Needles keep turning at their rate from
// frame to frame, drawn or not. The first failure stops the writing and is
// kept in error().
class FrameWriter : public Output {
public:
    FrameWriter(Host& host, const std::string& dir, bool panel);   // every frame; throws std::runtime_error
    FrameWriter(Host& host, const FrameOptions& options);          // throws std::runtime_error
    ~FrameWriter();
    // After each frame.
    void write(const FrameResult& f);
    // After the last frame: draws it if it was passed over and completes the
    // preview.
    void finish();
    const std::string& error() const { return error_; }
    unsigned written() const { return written_; }   // frames drawn
    // As a session's output.
    void frame(const FrameResult& f, const std::string&) override { write(f); }
    void end(const Session&) override { finish(); }

private:
    bool changed(const FrameResult& f);
    void draw(const FrameResult& f);
    void advance(const FrameResult& f);

    Host& host_;
    FrameOptions options_;
    Bitmaps bitmaps_;
    Renderer renderer_;
    Renderer preview_renderer_;   // when the frames are drawn gauge by gauge, the preview's cockpit
    std::unique_ptr<AnimatedPng> preview_;
    std::map<std::string, std::vector<uint64_t>> looks_;   // per gauge and element: what the last frame showed
    std::unique_ptr<FrameResult> passed_over_;             // the latest frame, when it was not drawn
    std::string error_;
    unsigned written_ = 0;
    unsigned seen_ = 0;
};

}  // namespace panelhost::render
