// The fast pixel loops draw the very pixels of the plain ones: copies and
// turned pictures of every kind of picture (clear, opaque, half-clear edges,
// a lone pixel) through turns, shifts, clips and night dimming, at each
// width the turned loop can work at on this processor; and the whole
// cockpit, frame after frame, day and night, drawn on a fresh picture with the
// plain loops, by draw_panel and on a kept CockpitCanvas.
#include <array>
#include <map>
#include <random>

#include "tests/render/reading.h"

namespace {

using panelhost::render::Affine;
using panelhost::render::CockpitCanvas;
using panelhost::render::Image;
using panelhost::render::Lighting;
using panelhost::render::Renderer;
namespace render = panelhost::render;

// Where two pictures differ: empty when they are the same, pixel for pixel.
std::string difference(const Image& want, const Image& got) {
    if (want.w != got.w || want.h != got.h)
        return "size " + std::to_string(got.w) + "x" + std::to_string(got.h) + ", want " + std::to_string(want.w) +
               "x" + std::to_string(want.h);
    std::size_t count = 0, first = 0;
    for (std::size_t i = want.px.size(); i-- > 0;)
        if (want.px[i] != got.px[i]) {
            ++count;
            first = i;
        }
    if (count == 0)
        return "";
    char at[160];
    std::snprintf(at, sizeof at, "%zu pixels differ, the first at (%zu, %zu): %08x, want %08x", count,
                  first % std::size_t(want.w), first / std::size_t(want.w), got.px[first], want.px[first]);
    return at;
}

// A picture as the bitmaps give them: opaque palette colours, key-colour
// holes (all zero) in runs and alone, a clear margin, and a few half-clear
// premultiplied pixels as the bilinear edges make.
Image picture(int w, int h, int margin, std::mt19937& rng) {
    Image img(w, h, 0);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF), kind(0, 9), alpha(1, 254);
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x) {
            uint32_t k = kind(rng);
            uint32_t& p = img.px[std::size_t(y) * w + x];
            if (k < 6)
                p = 0xFF000000u | colour(rng);
            else if (k == 9) {
                uint32_t a = alpha(rng), c = colour(rng);
                p = a << 24 | ((c >> 16 & 0xFF) * a / 255) << 16 | ((c >> 8 & 0xFF) * a / 255) << 8 | (c & 0xFF) * a / 255;
            } else if (k == 8 && x > 0)
                p = img.px[std::size_t(y) * w + x - 1];   // runs of one colour
        }
    return img;
}

Image background(int w, int h, std::mt19937& rng) {
    Image img(w, h);
    for (auto& p : img.px)
        p = 0xFF000000u | (rng() & 0xFFFFFF);
    return img;
}

// Each width of the turned loop this processor runs, set in turn while the
// loop body runs; the widest is left set afterwards.
template <class Body>
void at_every_width(Body body) {
    const render::Lanes widest = render::turned_lanes();
    for (render::Lanes lanes : {render::Lanes::two, render::Lanes::eight, render::Lanes::sixteen}) {
        if (!render::use_turned_lanes(lanes))
            continue;
        SCOPED_TRACE(std::to_string(int(lanes)) + " lanes");
        body();
    }
    render::use_turned_lanes(widest);
}

Affine turned(double deg, double scale, double px, double py, double gx, double gy) {
    double c = std::cos(deg * M_PI / 180) * scale, s = std::sin(deg * M_PI / 180) * scale;
    return {c, -s, s, c, gx - (c * px - s * py), gy - (s * px + c * py)};
}

TEST(FastPixels, CopiesMatchThePlainLoop) {
    std::mt19937 rng(7);
    struct Case {
        int w, h, margin, x, y;
        std::array<int, 4> clip;
        unsigned dim;
    };
    const Case cases[] = {
        {40, 30, 0, 5, 7, {0, 0, 96, 64}, 256},      // inside
        {40, 30, 3, -9, -4, {0, 0, 96, 64}, 256},    // off the top-left corner
        {40, 30, 0, 70, 50, {0, 0, 200, 200}, 256},  // off the bottom-right corner
        {40, 30, 2, 10, 10, {20, 15, 33, 31}, 256},  // clipped to a window
        {1, 1, 0, 3, 3, {0, 0, 96, 64}, 256},        // a lone pixel
        {40, 30, 0, 5, 7, {0, 0, 96, 64}, 64},       // at night
        {40, 30, 0, 5, 7, {30, 30, 20, 20}, 256},    // an empty clip
    };
    for (const auto& c : cases) {
        Image pic = picture(c.w, c.h, c.margin, rng), want = background(96, 64, rng), got = want;
        Image spanned = want;
        render::reference::blit(pic, want, c.x, c.y, c.clip, c.dim);
        render::blit(pic, got, c.x, c.y, c.clip, c.dim);
        auto spans = render::runs(pic);
        render::blit(pic, spanned, c.x, c.y, c.clip, c.dim, &spans);
        EXPECT_EQ(difference(want, got), "") << c.w << "x" << c.h << " at " << c.x << ", " << c.y;
        EXPECT_EQ(difference(want, spanned), "") << c.w << "x" << c.h << " at " << c.x << ", " << c.y << ", by spans";
    }
}

TEST(FastPixels, TurnedPicturesMatchThePlainLoop) {
    std::mt19937 rng(11);
    struct Case {
        int w, h, margin;
        double deg, scale, gx, gy;
        std::array<int, 4> clip;
        unsigned dim;
    };
    const Case cases[] = {
        {60, 60, 0, 0, 1, 48, 40, {0, 0, 96, 80}, 256},           // not turned, on whole pixels
        {60, 60, 0, 0, 1, 48.3, 39.8, {0, 0, 96, 80}, 256},       // shifted by parts of a pixel
        {60, 60, 6, 33.7, 1, 48, 40, {0, 0, 96, 80}, 256},        // turned, a clear margin
        {60, 20, 0, 90, 1, 48, 40, {0, 0, 96, 80}, 256},          // a quarter turn
        {60, 20, 0, -135.2, 1, 48, 40, {0, 0, 96, 80}, 256},      // the other way
        {60, 60, 0, 359.9, 1, 10, 5, {0, 0, 96, 80}, 256},        // hanging off the corner
        {60, 60, 0, 12.5, 1, 90, 78, {0, 0, 96, 80}, 256},        // off the far corner
        {80, 80, 0, 47, 1, 48, 40, {30, 25, 70, 60}, 256},        // clipped to a window
        {60, 60, 0, 21, 0.37, 48, 40, {0, 0, 96, 80}, 256},       // made smaller
        {10, 10, 0, 200, 3.1, 48, 40, {0, 0, 96, 80}, 256},       // made larger
        {60, 60, 0, 64, 1, 48, 40, {0, 0, 96, 80}, 64},           // at night
        {1, 1, 0, 30, 1, 48, 40, {0, 0, 96, 80}, 256},            // a lone pixel
        {2, 2, 0, 0.01, 1, 48, 40, {0, 0, 96, 80}, 256},          // barely turned
        {60, 60, 29, 77, 1, 48, 40, {-10, -10, 200, 200}, 256},   // only a dot drawn, clip beyond the canvas
        // Rows of every length past a multiple of eight, and their tails.
        {91, 13, 0, 3.1, 1, 48, 40, {0, 0, 96, 80}, 256},         // nearly level, the rows' ends on no eight
        {93, 93, 0, 41.7, 1, 48, 40, {1, 3, 94, 77}, 256},        // a corner of every row clipped off
        {77, 45, 0, -8.4, 0.83, 48, 40, {0, 0, 96, 80}, 190},     // dimmed a little, smaller
        {70, 70, 0, 151, 1.27, 48, 40, {0, 0, 96, 80}, 64},       // at night, larger, half turned
        {64, 40, 0, 0, 1, 32.4, 20.3, {0, 0, 96, 80}, 256},       // its last row and column taps at the canvas
        {90, 90, 0, 270.5, 1, 48, 40, {0, 0, 96, 80}, 256},       // hanging over every edge of the canvas
        {9, 9, 0, 17, 1, 48, 40, {0, 0, 96, 80}, 256},            // rows shorter than eight
        {24, 24, 4, 33, 2.6, 48, 40, {0, 0, 96, 80}, 256},        // made larger, a clear margin
        {24, 24, 9, 0, 5.3, 48, 40, {0, 0, 96, 80}, 256},         // larger still, not turned
    };
    at_every_width([&] {
        for (const auto& c : cases) {
            Image pic = picture(c.w, c.h, c.margin, rng), want = background(96, 80, rng), got = want, bare = want;
            Affine m = turned(c.deg, c.scale, c.w / 2.0, c.h / 2.0, c.gx, c.gy);
            auto cover = render::coverage(pic);
            render::reference::blit_affine(pic, want, m, c.clip, c.dim);
            render::blit_affine(pic, got, m, c.clip, c.dim, &cover);
            render::blit_affine(pic, bare, m, c.clip, c.dim);
            EXPECT_EQ(difference(want, got), "") << c.w << "x" << c.h << " turned " << c.deg;
            EXPECT_EQ(difference(want, bare), "") << c.w << "x" << c.h << " turned " << c.deg << ", no coverage";
        }
    });
}

// The processor's widest turned loop is the one in use, and a width it
// cannot run is refused.
TEST(FastPixels, TurnedLoopRunsAtTheProcessorsWidest) {
#if defined(__x86_64__)
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl");
#else
    const bool avx2 = false, avx512 = false;
#endif
    const render::Lanes widest = avx512 ? render::Lanes::sixteen : avx2 ? render::Lanes::eight : render::Lanes::two;
    EXPECT_EQ(render::turned_lanes(), widest);
    struct Case {
        render::Lanes lanes;
        bool runs;
    };
    const Case cases[] = {{render::Lanes::two, true}, {render::Lanes::eight, avx2}, {render::Lanes::sixteen, avx512}};
    for (const auto& c : cases) {
        render::use_turned_lanes(render::Lanes::two);
        EXPECT_EQ(render::use_turned_lanes(c.lanes), c.runs) << int(c.lanes) << " lanes";
        EXPECT_EQ(render::turned_lanes(), c.runs ? c.lanes : render::Lanes::two) << int(c.lanes) << " lanes";
    }
    render::use_turned_lanes(widest);
}

// A window drawn over a turned picture paints over its opaque pixels: the
// turned picture may leave those alone, and after the window the picture is
// the plain loops' one, whether the window is round, off the canvas, only
// partly opaque, or at night.
TEST(FastPixels, PixelsAWindowPaintsOverNeedNotBeTurned) {
    std::mt19937 rng(3);
    // A frame of opaque pixels with a round hole; its rim half clear.
    auto window = [&](int w, int h) {
        Image img = picture(w, h, 0, rng);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double r = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0), hole = std::min(w, h) * 0.35;
                uint32_t& p = img.px[std::size_t(y) * w + x];
                if (r < hole)
                    p = 0;
                else if (r < hole + 1.5)
                    p = 0x80402010u;
                else if ((p >> 24) != 0xFF && p != 0)
                    p = 0xFF000000u | p;   // opaque but for the rim
            }
        return img;
    };
    struct Case {
        int w, h, wx, wy;
        double deg;
        unsigned dim;
    };
    const Case cases[] = {
        {60, 50, 18, 15, 27, 256},    // inside the canvas
        {60, 50, -13, -9, 200, 256},  // off the top-left corner
        {60, 50, 60, 45, -61, 256},   // off the bottom-right corner
        {41, 67, 30, 4, 93, 64},      // at night
        {8, 8, 44, 36, 11, 256},      // smaller than the picture beneath
    };
    at_every_width([&] {
        for (const auto& c : cases) {
            Image pic = picture(70, 70, 0, rng), win = window(c.w, c.h), want = background(96, 80, rng), got = want;
            Affine m = turned(c.deg, 1, 35, 35, 48, 40);
            auto cover = render::coverage(pic);
            auto spans = render::runs(win);
            const std::array<int, 4> clip{0, 0, 96, 80};
            render::reference::blit_affine(pic, want, m, clip, c.dim);
            render::reference::blit(win, want, c.wx, c.wy, clip, c.dim);
            render::blit_affine(pic, got, m, clip, c.dim, &cover, render::Overdrawn{&spans, c.wx, c.wy});
            render::blit(win, got, c.wx, c.wy, clip, c.dim, &spans);
            EXPECT_EQ(difference(want, got), "") << "window " << c.w << "x" << c.h << " at " << c.wx << ", " << c.wy;
        }
    });
}

// A ring with a dot at its centre, as a compass rose is drawn: the turned
// loop passes over the clear middle many blocks at a time, and must come
// back to the dot and the far side of the ring at exactly the plain loop's
// pixels, at every angle and scale.
TEST(FastPixels, TurnedRingsPassOverTheirClearMiddle) {
    std::mt19937 rng(5);
    const int size = 120;
    Image ring = picture(size, size, 0, rng);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            bool dot = std::abs(x - 61) <= 1 && std::abs(y - 58) <= 1;
            if (edge > 3 && !dot)
                ring.px[std::size_t(y) * size + x] = 0;
        }
    auto cover = render::coverage(ring);
    const double scales[] = {1, 0.93, 1.6, 0.41};
    at_every_width([&] {
        for (double scale : scales)
            for (double deg = 0; deg < 360; deg += 23.3) {
                Image want = background(170, 170, rng), got = want;
                Affine m = turned(deg, scale, size / 2.0, size / 2.0, 85.2, 84.7);
                render::reference::blit_affine(ring, want, m, {0, 0, 170, 170});
                render::blit_affine(ring, got, m, {0, 0, 170, 170}, 256, &cover);
                EXPECT_EQ(difference(want, got), "") << "turned " << deg << " at scale " << scale;
            }
    });
}

// A readout cut by its clip or by the canvas's edge draws, inside what is
// left, exactly the pixels it draws whole, and nothing outside it.
TEST(FastPixels, ClippedReadoutsDrawTheirWholePixelsInsideTheClip) {
    std::mt19937 rng(9);
    struct Case {
        int x, y;
        std::array<int, 4> clip;
    };
    const Case cases[] = {
        {20, 10, {31, 0, 120, 60}},     // its left part cut off
        {20, 10, {0, 0, 47, 60}},       // its right part
        {20, 10, {0, 19, 120, 24}},     // all but a band of rows
        {-23, -6, {-50, -50, 200, 200}},  // hanging off the canvas's top-left corner
        {70, 40, {0, 0, 500, 500}},     // off its bottom-right corner
    };
    for (unsigned dim : {256u, 64u})
        for (const auto& c : cases) {
            const Image under = background(120, 60, rng);
            Image whole(200, 140), cut = under;
            // The same readout whole, on a canvas holding all of it.
            for (int y = 0; y < under.h; ++y)
                for (int x = 0; x < under.w; ++x)
                    whole.px[std::size_t(y + 40) * whole.w + x + 40] = under.at(x, y);
            render::Text::instance().draw(whole, c.x + 40, c.y + 40, 64, 22, "Arial", 700, 6, "FL 350", 0x00FFC040,
                                          {0, 0, whole.w, whole.h}, dim);
            render::Text::instance().draw(cut, c.x, c.y, 64, 22, "Arial", 700, 6, "FL 350", 0x00FFC040, c.clip, dim);
            std::size_t wrong = 0, inked = 0;
            for (int y = 0; y < cut.h; ++y)
                for (int x = 0; x < cut.w; ++x) {
                    const bool inside = x >= c.clip[0] && x < c.clip[2] && y >= c.clip[1] && y < c.clip[3];
                    const uint32_t want = inside ? whole.at(x + 40, y + 40) : under.at(x, y);
                    wrong += cut.at(x, y) != want;
                    inked += cut.at(x, y) != under.at(x, y);
                }
            EXPECT_EQ(wrong, 0u) << "at " << c.x << ", " << c.y << ", dim " << dim;
            EXPECT_GT(inked, 0u) << "at " << c.x << ", " << c.y << ": nothing drawn";
            // The strokes' cores in the readout's own colour (0x00BBGGRR), dimmed.
            const uint32_t ink = 0xFF000000u | (0x40u * dim >> 8) << 16 | (0xC0u * dim >> 8) << 8 | (0xFFu * dim >> 8);
            EXPECT_GT(std::count(whole.px.begin(), whole.px.end(), ink), 20) << "dim " << dim;
        }
}

TEST(FastPixels, OpaqueBoundsHoldEveryDrawnPixel) {
    Image img(7, 5, 0);
    EXPECT_EQ(render::opaque_bounds(img), (std::array<int, 4>{0, 0, 0, 0}));
    img.px[1 * 7 + 2] = 0x10000000u;
    img.px[3 * 7 + 5] = 0xFF102030u;
    EXPECT_EQ(render::opaque_bounds(img), (std::array<int, 4>{2, 1, 6, 4}));
}

// The cockpit as draw_panel drew it before any short cut: a freshly painted
// panel and the plain loops.
Image plain_cockpit(Renderer& r, testbed::TestBed& bed, const Lighting& light) {
    const auto& layout = render::default_layout();
    Image canvas(layout.w, layout.h);
    render::paint_panel(canvas, layout, light);
    for (const auto& p : layout.gauges)
        for (const auto& gf : bed.last().gauges)
            if (gf.gauge == p.gauge)
                r.draw_gauge(bed.host().gauge(p.gauge), gf, canvas, p.x, p.y, light);
    return canvas;
}

TEST(FastPixels, CockpitFramesMatchThePlainDrawing) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    Renderer plain(bitmaps), whole(bitmaps), kept(bitmaps);
    plain.use_reference_pixels(true);
    CockpitCanvas canvas;
    // Airspeed, altitude, heading, pitch and roll, a course and the panel
    // lights, changing from frame to frame so that every needle, tape, sphere
    // and rose moves; the last frames at night.
    // The frames take the turned loop's widths in turn, the processor's
    // widest first; a width it lacks leaves the one before in use.
    const render::Lanes widest = render::turned_lanes();
    const render::Lanes widths[] = {widest, render::Lanes::two, render::Lanes::eight};
    for (u32 k = 0; k < 8; ++k) {
        render::use_turned_lanes(widths[k % 3]);
        bed.set(0x3d, 120 + 17 * k).set(0x4a, 3000 + 1234.5 * k).set(0x4e, -10 + 3.7 * k).set(0x50, -30 + 11.3 * k);
        bed.set(0x54, 40 * k + 0.5).set(0x53, 75 - 23.1 * k).set(0xa, k % 3 == 1 ? 1 : 0);
        bed.frame(1000 + 55 * k);
        Lighting light{k >= 6, k % 3 == 1};
        Image want = plain_cockpit(plain, bed, light);
        EXPECT_EQ(difference(want, render::draw_panel(whole, bed.host(), bed.last(), light)), "") << "frame " << k;
        EXPECT_EQ(difference(want, canvas.draw(kept, bed.host(), bed.last(), light)), "") << "frame " << k;
    }
    render::use_turned_lanes(widest);
}

// The kept canvas draws again only the gauges whose answers changed: a
// steady frame leaves the heading card alone, yet a card still turning
// towards a new heading at its rate limit keeps moving until it arrives; a
// lone change redraws its gauge and what overlaps it. Every picture is still
// the plain one.
TEST(FastPixels, KeptCanvasRedrawsOnlyWhatChanged) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    Renderer plain(bitmaps), kept(bitmaps);
    plain.use_reference_pixels(true);
    CockpitCanvas canvas;
    Lighting light;
    auto redrew = [&](const char* gauge) {
        for (const auto& p : render::default_layout().gauges)
            if (p.gauge == gauge)
                for (const auto& b : canvas.changed())
                    if (p.x >= b[0] && p.x < b[2] && p.y >= b[1] && p.y < b[3])
                        return true;
        return false;
    };
    struct Step {
        const char* story;
        u32 var;
        double value;
        bool eadi, ehsi;   // redrawn
    } steps[] = {
        {"first frame draws everything", 0x3d, 140, true, true},
        {"the same answers again", 0x3d, 140, false, false},
        {"airspeed alone changes", 0x3d, 151, true, false},
        {"heading swings 170 degrees: the rate-limited card starts turning", 0x54, 170, false, true},
        {"heading held: the card goes on turning", 0x54, 170, false, true},
    };
    u32 clock = 1000;
    for (const Step& s : steps) {
        bed.set(s.var, s.value);
        bed.frame(clock += 55);
        Image want = plain_cockpit(plain, bed, light);
        EXPECT_EQ(difference(want, canvas.draw(kept, bed.host(), bed.last(), light)), "") << s.story;
        EXPECT_EQ(redrew("EHSI"), s.ehsi) << s.story;
        if (s.eadi) {
            EXPECT_TRUE(redrew("EADI")) << s.story;
        }
    }
    EXPECT_LT(canvas.changed().size(), render::default_layout().gauges.size() / 2);
    // Long after, the card has arrived and stays put.
    for (int k = 0; k < 40; ++k) {
        bed.frame(clock += 55);
        plain_cockpit(plain, bed, light);
        canvas.draw(kept, bed.host(), bed.last(), light);
    }
    bed.frame(clock += 55);
    Image want = plain_cockpit(plain, bed, light);
    EXPECT_EQ(difference(want, canvas.draw(kept, bed.host(), bed.last(), light)), "");
    EXPECT_FALSE(redrew("EHSI"));
    // Night falls: the whole panel is painted anew, and said so.
    light.night = true;
    bed.frame(clock += 55);
    want = plain_cockpit(plain, bed, light);
    EXPECT_EQ(difference(want, canvas.draw(kept, bed.host(), bed.last(), light)), "");
    ASSERT_EQ(canvas.changed().size(), 1u);
    EXPECT_EQ(canvas.changed()[0], (std::array<int, 4>{0, 0, want.w, want.h}));
}

}  // namespace

namespace {

// The layout is the one list of where gauges go, written apart from the
// module's gauge list: every gauge the module registers has exactly one
// place on the panel and no place names a gauge the module lacks, so a gauge
// added to the module cannot go undrawn.
TEST(DefaultLayout, PlacesEveryGaugeOfTheModuleOnce) {
    testbed::TestBed bed;
    std::map<std::string, int> places;
    for (const auto& p : render::default_layout().gauges)
        ++places[p.gauge];
    for (GaugeHeader* g : bed.host().gauges()) {
        EXPECT_EQ(places[g->name], 1) << g->name << " needs one place in panelhost/render/layout.cpp";
        places.erase(g->name);
    }
    for (const auto& [name, n] : places)
        ADD_FAILURE() << "panelhost/render/layout.cpp places " << name << ", a gauge the module does not have";
}

// The painted panel reaches every edge of the canvas and every edge of its
// areas, clipped where an area runs off the canvas: no row or column is left
// unpainted (it would show as a black seam in every picture).
TEST(DefaultLayout, ThePanelIsPaintedToEveryEdge) {
    constexpr uint32_t unpainted = 0, panel = 0xFF16171A, face = 0xFF474C54, top = 0xFF6A7078, bottom = 0xFF202226;
    struct Case {
        const char* name;
        render::Layout layout;
        std::vector<std::array<int, 2>> at;
        std::vector<uint32_t> colour;
    } cases[] = {
        {"one area filling the canvas", {10, 8, {{"MAIN", 0, 0, 10, 8}}, {}},
         {{0, 0}, {9, 1}, {0, 2}, {9, 5}, {0, 6}, {9, 7}}, {top, top, face, face, bottom, bottom}},
        {"an area off the top left corner", {10, 8, {{"MAIN", -3, -2, 6, 7}}, {}},
         {{0, 0}, {2, 2}, {0, 3}, {2, 4}, {3, 0}, {9, 7}}, {face, face, bottom, bottom, panel, panel}},
        {"an area off the bottom right corner", {10, 8, {{"MAIN", 6, 5, 9, 9}}, {}},
         {{6, 5}, {9, 6}, {9, 7}, {5, 5}, {0, 0}}, {top, top, face, panel, panel}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image canvas(c.layout.w, c.layout.h, unpainted);
        render::paint_panel(canvas, c.layout, Lighting{});
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(canvas.at(c.at[i][0], c.at[i][1]), c.colour[i]) << "at " << c.at[i][0] << ", " << c.at[i][1];
    }
    const render::Layout& layout = render::default_layout();
    Image canvas(layout.w, layout.h, unpainted);
    render::paint_panel(canvas, layout, Lighting{});
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x)
            if (canvas.at(x, y) == unpainted) {
                ADD_FAILURE() << "the default panel is not painted at " << x << ", " << y;
                return;
            }
}

}  // namespace
