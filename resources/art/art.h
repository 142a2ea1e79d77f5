// The artwork generator's drawing kit: one canvas per bitmap, drawn with
// cairo and FreeType in the cockpit's colours, and the marks each drawing
// records (where a tick, a digit or an index line was put), which the reading
// checks compare with where the host draws them.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace art {

struct Rgb {
    double r, g, b;   // 0..255
};

// The one palette every bitmap is drawn from (the rest of the 256 entries are
// the shades in between that antialiasing needs).
namespace col {
constexpr Rgb key{0, 0, 0};               // transparent where the element asks for it
constexpr Rgb screen{10, 11, 14};         // a display's black glass
constexpr Rgb white{250, 250, 250};
constexpr Rgb grey_text{220, 220, 220};
constexpr Rgb cyan{15, 180, 230};
constexpr Rgb green{40, 220, 70};
constexpr Rgb magenta{240, 0, 140};
constexpr Rgb amber{255, 176, 0};
constexpr Rgb yellow{255, 240, 0};
constexpr Rgb red{250, 20, 20};
constexpr Rgb sky{30, 110, 210};
constexpr Rgb ground{135, 85, 35};
constexpr Rgb tape{58, 62, 70};           // the tapes' grey strip
constexpr Rgb panel{78, 84, 92};          // painted panel grey
constexpr Rgb panel_dark{50, 54, 60};
constexpr Rgb panel_light{120, 126, 134};
constexpr Rgb black_knob{24, 24, 27};
constexpr Rgb knob_edge{70, 70, 76};
constexpr Rgb metal{170, 172, 176};
constexpr Rgb lettering{236, 236, 232};   // white paint on the panels
constexpr Rgb lit{255, 226, 150};         // lettering lit from behind at night
constexpr Rgb lamp_off{28, 26, 22};
constexpr Rgb amber_lit{255, 170, 20};
constexpr Rgb amber_dim{70, 50, 16};
constexpr Rgb green_lit{50, 235, 80};
constexpr Rgb green_dim{20, 58, 26};
constexpr Rgb red_lit{255, 45, 30};
constexpr Rgb red_dim{78, 20, 16};
constexpr Rgb lcd_bg{25, 25, 25};
constexpr Rgb lcd_text{230, 220, 200};
constexpr Rgb string_bg{20, 20, 20};
}  // namespace col

enum class Face { Sans, SansBold, Mono, MonoBold, Seg };
enum class Align { Left, Centre, Right };

struct Pt {
    double x, y;
};

// A bitmap being drawn. The canvas starts transparent; what stays
// transparent becomes the key colour, and antialiased edges are blended
// over `matte`, the colour the picture will mostly be seen against.
class Art {
public:
    Art(int w, int h, Rgb matte);
    ~Art();
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

    int w, h;
    Rgb matte;
    cairo_t* cr;
    cairo_surface_t* surface;

    void set(Rgb c, double alpha = 1.0);
    void fill(Rgb c);                                              // the whole canvas
    void rect(double x, double y, double w, double h, Rgb c);
    void frame(double x, double y, double w, double h, double lw, Rgb c);
    void round_rect(double x, double y, double w, double h, double r, Rgb c);
    void line(double x1, double y1, double x2, double y2, double lw, Rgb c);
    void circle(double cx, double cy, double r, Rgb c);
    void ring(double cx, double cy, double r, double lw, Rgb c);
    void poly(const std::vector<Pt>& pts, Rgb c);
    void poly_outline(const std::vector<Pt>& pts, double lw, Rgb c);
    // Text with its horizontal anchor at x and the middle of its capitals
    // (or digits) at y.
    void text(Face f, double px, double x, double y, const std::string& s, Rgb c, Align a = Align::Centre);
    double text_width(Face f, double px, const std::string& s);
    // Clears a region back to transparent.
    void clear(double x, double y, double w, double h);

    // Copies another finished canvas into this one at (x, y).
    void paste(const Art& from, double x, double y);

    // Records a mark: where the drawing put something a reader looks at.
    void mark(const std::string& name, double x, double y) { marks.emplace_back(name, Pt{x, y}); }
    std::vector<std::pair<std::string, Pt>> marks;
};

// Shared shapes.
void screw(Art& a, double x, double y);
void panel_paint(Art& a, Rgb base = col::panel);
void knob(Art& a, double cx, double cy, double r, int ridges = 18);
void toggle(Art& a, double cx, double cy, bool up, double scale = 1.0);
// A lamp lens with a legend of one or more lines.
void lamp(Art& a, double x, double y, double w, double h, const std::vector<std::string>& legend, Rgb lens, Rgb text,
          double px);

// Angle (degrees clockwise from +x, screen coordinates) from a pivot to a
// point, and the angle a needle with a nonlinearity table points at for a
// value: the same interpolation the host uses.
double angle_to(Pt pivot, Pt p);
struct TablePoint {
    Pt p;
    double value;
};
double table_angle(Pt pivot, const std::vector<TablePoint>& table, double value);
Pt polar(Pt c, double deg_cw_from_x, double r);
// Degrees clockwise from 12 o'clock to the screen direction.
Pt compass(Pt c, double deg_cw_from_up, double r);
// Point p turned clockwise by deg about pivot.
Pt turn_about(Pt p, Pt pivot, double deg_cw);

// Every drawing, by bitmap id. A drawer fills the canvas it is handed.
using Drawer = std::function<void(Art&)>;
struct Job {
    unsigned id;
    Rgb matte;
    Drawer draw;
};
void add(unsigned id, Rgb matte, Drawer d);
std::map<unsigned, Job>& jobs();
// A finished bitmap another drawing builds on (a window cut from a face).
const Art& finished(unsigned id);

void register_attitude();
void register_navigation();
void register_engine();
void register_panels();

}  // namespace art
