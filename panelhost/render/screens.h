// The screens: named layouts of the module's gauges. The whole cockpit is
// one; the simulator's panel windows (the main panel along the bottom of the
// screen, the overhead, the pedestal and the standby instruments as pop-ups)
// are the others. `panelhost panel-cfg` writes the windows into panel.cfg,
// `panelhost render --screen` draws any of them and `panelhost serve` shows
// each at /screen/NAME, all from this one table.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/render/render.h"

namespace panelhost::render {

// The screen a panel window is laid out for: the simulator gives a window's
// place and size as fractions of its screen, so a window that fits this one
// keeps its proportions on any larger screen.
constexpr int SIM_SCREEN_W = 1024, SIM_SCREEN_H = 768;

// Where a panel window opens on the simulator's screen, in that screen's
// pixels at 1:1 (the window's own pixels are its layout's).
struct Window {
    std::string title;   // its line in [Window Titles]
    std::string ident;   // its ident= in panel.cfg
    std::string key;     // the key that opens and closes it in the simulator
    int x, y;            // its top left corner on the SIM_SCREEN_W x SIM_SCREEN_H screen
    bool visible;        // open when the flight starts
};

struct Screen {
    std::string name;    // as in /screen/NAME and --screen NAME
    Layout layout;
    bool window;         // one of the simulator's panel windows (win is its place)
    Window win;
};

// Every screen, the whole cockpit first, then the panel windows in the order
// panel.cfg lists them, then a builder's own (add_screens).
const std::vector<Screen>& screens();

// A builder's screens file (docs/serve.md, "A builder's screens"): its lines
// read and checked against the module's gauges and their sizes. Throws
// ScreensError naming the file, the line and the fix.
struct ScreensError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
std::vector<Screen> read_screens(const std::string& path, Host& host, const Bitmaps& bitmaps);
// Adds screens to the table (at start-up, before anything reads it).
void add_screens(const std::vector<Screen>& more);
// The largest scale a builder's screen may draw a gauge at.
constexpr int MAX_GAUGE_SCALE = 4;
// The screen called `name`, or nullptr.
const Screen* find_screen(const std::string& name);
// The screens' names, comma separated, for messages.
std::string screen_names();

// One frame of a screen's gauges in their places on its painted panel
// (gauges not in the frame are left out).
Image draw_layout(Renderer& r, Host& host, const FrameResult& frame, const Layout& layout, const Lighting& light);

}  // namespace panelhost::render
