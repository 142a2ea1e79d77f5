// The panel windows of the simulator, each laid out in its own pixels with
// every gauge at its root bitmap's size, as on the whole cockpit.
//
// Main panel (1024 x 614, along the bottom of a 1024 x 768 screen): the
// glareshield row with the annunciators, the two autopilot panels, the GPWS
// lamp and the GPS annunciator; below it the attitude and situation
// displays, the navigation display and the engine display, with the flight
// control, flap, gear and landing gear lamps under the navigation and
// engine displays. The overhead, the pedestal and the standby instruments
// (standby attitude, clock, compass) are pop-ups the pilot opens with a key.
#include "panelhost/render/screens.h"

#include <fstream>
#include <map>
#include <sstream>

namespace panelhost::render {

namespace {

// Keeps one table of screens for the whole program: the cockpit, the simulator's panel windows,
// then what add_screens appends. read_screens turns a text file into further screens, checking
// each line against the host's gauges, their sizes and the names already in the table, and throws
// at the first mistake. It does not touch the table; its result takes effect only when passed to
// add_screens. That has to happen before anyone keeps a pointer from find_screen, since growing
// the table can move its entries.
Screen cockpit() { return {"cockpit", default_layout(), false, {}}; }

// x and y place the window on the 1024 x 768 simulator screen and do not shift the gauges inside
// it. The main panel opens at y = 154 because 154 + 614 = 768, the bottom of that screen.
Screen window(std::string name, std::string title, std::string ident, std::string key, int x, int y, bool visible,
              Layout layout) {
    return {std::move(name), std::move(layout), true, {std::move(title), std::move(ident), std::move(key), x, y, visible}};
}

}  // namespace

// Built on the first call and handed out as a changeable reference, so that add_screens can extend
// the same list that screens() shows as const.
static std::vector<Screen>& table() {
    static std::vector<Screen> list = {
        cockpit(),
        window("main", "KORVANEL Main Panel", "MAIN_PANEL", "Shift+1", 0, 154, true,
               {1024,
                614,
                {
                    {"GLARESHIELD", 0, 0, 1024, 100},
                    {"MAIN PANEL", 0, 100, 1024, 514},
                },
                {
                    {"ANN", 10, 12},
                    {"AP1", 400, 8},
                    {"AP2", 783, 5},
                    {"GPWS", 851, 24},
                    {"GPS", 887, 30},
                    {"EADI", 10, 110},
                    {"EHSI", 10, 400},
                    {"ND", 472, 110},
                    {"EFIS3", 789, 110},
                    {"PFCS", 472, 366},
                    {"FLAP", 472, 437},
                    {"GEAR", 789, 366},
                    {"LDGGS", 906, 366},
                }}),
        window("overhead", "KORVANEL Overhead", "OVERHEAD_PANEL", "Shift+2", 0, 0, false,
               {1024,
                258,
                {
                    {"OVERHEAD", 0, 0, 1024, 258},
                },
                {
                    {"OH", 10, 10},
                    {"MOH", 650, 10},
                    {"OHB", 980, 16},
                    {"GS1", 650, 70},
                    {"GS2", 650, 90},
                    {"GS3", 700, 90},
                    {"GS4", 774, 90},
                    {"GS5", 840, 86},
                    {"GS6", 940, 90},
                }}),
        window("pedestal", "KORVANEL Pedestal", "THROTTLE_PANEL", "Shift+3", 302, 154, false,
               {420,
                267,
                {
                    {"PEDESTAL", 0, 0, 420, 267},
                },
                {
                    {"PWR", 10, 10},
                }}),
        // The simulator names no window for standby instruments: a number
        // of the panel's own identifies it.
        window("standby", "KORVANEL Standby Instruments", "10100", "Shift+4", 0, 0, false,
               {559,
                350,
                {
                    {"MAIN PANEL", 0, 0, 559, 350},
                },
                {
                    {"SATT", 10, 10},
                    {"CLK", 350, 10},
                    {"WCOMP", 350, 216},
                }}),
    };
    return list;
}

const std::vector<Screen>& screens() { return table(); }

// Names are not compared here; read_screens has done so for what it returns. The argument must not
// be the table itself, as a vector cannot insert its own range.
void add_screens(const std::vector<Screen>& more) { table().insert(table().end(), more.begin(), more.end()); }

// An exact match, case included. The pointer goes into the table and holds until screens are
// added.
const Screen* find_screen(const std::string& name) {
    for (const Screen& s : screens())
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string screen_names() {
    std::string names;
    for (const Screen& s : screens())
        names += (names.empty() ? "" : ", ") + s.name;
    return names;
}

}  // namespace panelhost::render

namespace panelhost::render {

namespace {

// A whole number from `low` to `high`, all of `word` (no sign, no spaces).
bool whole(const std::string& word, int low, int high, int& out) {
    // The limit of six digits keeps std::stoi from overflowing and throwing its own exception
    // instead of a message with a line number.
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The number is stored even when it is out of range, so callers must go by the result and not
    // by out.
    out = std::stoi(word);
    return out >= low && out <= high;
}

}  // namespace

// Reads line by line, with each gauge line belonging to the last screen line above it. Nothing is
// returned from a file with a mistake in it, not even the screens before the mistake.
std::vector<Screen> read_screens(const std::string& path, Host& host, const Bitmaps& bitmaps) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScreensError(path + ": cannot open the screens file");
    std::vector<Screen> out;
    // This list, placed_at and boxes grow together with out, one entry per screen, so the same
    // index, or back(), means the same screen in all four.
    std::vector<int> lines;   // per screen: its screen line
    std::vector<std::map<std::string, int>> placed_at;   // per screen: gauge -> its line
    std::string line;
    int n = 0;
    // Does not return: the checks below rely on the throw and go on as if their condition held,
    // such as g not being null.
    auto fail = [&](int at, const std::string& what) {
        throw ScreensError(path + ":" + std::to_string(at) + ": " + what);
    };
    // Each gauge's rectangle on its screen, with the line that placed it.
    struct Box {
        // Width and height are as drawn, with the scale already applied.
        int line, x, y, w, h;
        std::string gauge;
    };
    std::vector<std::vector<Box>> boxes;
    while (std::getline(in, line)) {
        ++n;
        // The file is opened as binary, so lines ending in CR LF still carry the CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment may follow words on the same line. Lines left empty are skipped but have been
        // counted, so the numbers in messages match the file.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "screen") {
            int width = 0, height = 0;
            if (w.size() != 4)
                fail(n, "write a screen as 'screen NAME WIDTH HEIGHT' (screen cabin 1024 600)");
            const std::string& name = w[1];
            if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos)
                fail(n, "the screen's name '" + name + "' is shown in /screen/NAME: use a-z, 0-9, - and _ only");
            // First against the table, then against the screens read so far, which are not in the
            // table yet.
            if (find_screen(name) != nullptr)
                fail(n, "a screen '" + name + "' is built in (" + screen_names() + "): choose another name");
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out[i].name == name)
                    fail(n, "the screen '" + name + "' is named again (line " + std::to_string(lines[i]) +
                                "): choose another name");
            if (!whole(w[2], 1, 8192, width) || !whole(w[3], 1, 8192, height))
                fail(n, "the screen's width and height are whole numbers of pixels from 1 to 8192, not '" + w[2] +
                            "' and '" + w[3] + "'");
            // The screen gets one painted area over its full size, and it is not a simulator
            // window, so its window details stay empty.
            out.push_back({name, {width, height, {{"MAIN PANEL", 0, 0, width, height}}, {}}, false, {}});
            lines.push_back(n);
            placed_at.emplace_back();
            boxes.emplace_back();
        } else if (w[0] == "gauge") {
            if (out.empty())
                fail(n, "a gauge line comes after the 'screen NAME WIDTH HEIGHT' line of its screen");
            if (w.size() != 4 && w.size() != 5)
                fail(n, "write a gauge as 'gauge NAME X Y [SCALE]' (gauge EADI 10 20 2)");
            // The reference holds to the end of this branch because only a screen line makes out
            // grow.
            Screen& s = out.back();
            GaugeHeader* g = host.gauge(w[1]);
            if (g == nullptr) {
                std::string names;
                for (GaugeHeader* h : host.gauges())
                    names += std::string(names.empty() ? "" : ", ") + h->name;
                fail(n, "the module has no gauge '" + w[1] + "'; its gauges are " + names);
            }
            // The lines are kept per screen, so the same gauge may appear on several screens but
            // once on each.
            if (auto seen = placed_at.back().find(w[1]); seen != placed_at.back().end())
                fail(n, w[1] + " is on the screen '" + s.name + "' already (line " + std::to_string(seen->second) +
                            "): place each gauge once on a screen");
            int x = 0, y = 0, scale = 1;
            if (!whole(w[2], 0, 8192, x) || !whole(w[3], 0, 8192, y))
                fail(n, "the gauge's X and Y are whole numbers of pixels from the screen's top left, not '" + w[2] +
                            "' and '" + w[3] + "'");
            if (w.size() == 5 && !whole(w[4], 1, MAX_GAUGE_SCALE, scale))
                fail(n, "the scale '" + w[4] + "' is not a whole number from 1 to " +
                            std::to_string(MAX_GAUGE_SCALE) + " (each gauge pixel drawn as SCALE x SCALE)");
            auto chain = Host::chain(g);
            const Bitmap* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
            // The size is the root picture's, or a square of the gauge's size field without one,
            // times the scale: 200 x 150 at scale 2 takes 400 x 300. Readout boxes reaching past
            // the root picture are not counted.
            int gw = (root ? root->w : int(g->size)) * scale, gh = (root ? root->h : int(g->size)) * scale;
            // A gauge may touch the right and bottom edges. On a screen 1024 wide a gauge 400 wide
            // fits up to x = 624, and the message names that limit; if the gauge is larger than
            // the screen the limit is 0 and the message also suggests another scale or screen.
            if (x + gw > s.layout.w || y + gh > s.layout.h)
                fail(n, w[1] + " at " + w[2] + ", " + w[3] + " is " + std::to_string(gw) + " x " + std::to_string(gh) +
                            " and leaves the " + std::to_string(s.layout.w) + " x " + std::to_string(s.layout.h) +
                            " screen: place it at x <= " + std::to_string(std::max(0, s.layout.w - gw)) +
                            ", y <= " + std::to_string(std::max(0, s.layout.h - gh)) +
                            (gw > s.layout.w || gh > s.layout.h ? ", with a smaller scale or on a larger screen" : ""));
            // Edges may touch: a gauge 100 wide at x = 0 and another at x = 100 do not overlap, as
            // each right edge is exclusive.
            for (const Box& b : boxes.back())
                if (x < b.x + b.w && b.x < x + gw && y < b.y + b.h && b.y < y + gh)
                    fail(n, w[1] + " (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(gw) +
                                " x " + std::to_string(gh) + ") overlaps " + b.gauge + " of line " +
                                std::to_string(b.line) + ": move one of them");
            // Recorded only after every check has passed, for the gauge lines that follow.
            boxes.back().push_back({n, x, y, gw, gh, w[1]});
            placed_at.back()[w[1]] = n;
            s.layout.gauges.push_back({w[1], x, y, scale});
        } else {
            fail(n, "'" + w[0] + "' begins no line of a screens file: write 'screen NAME WIDTH HEIGHT' or "
                                 "'gauge NAME X Y [SCALE]' ('#' begins a comment)");
        }
    }
    // There is no line to point at, so this message names the file alone.
    if (out.empty())
        throw ScreensError(path + ": no screens; begin one with 'screen NAME WIDTH HEIGHT'");
    // This can only be judged at the end, because a screen's gauges come after its own line; the
    // message points back to that line.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].layout.gauges.empty())
            fail(lines[i], "the screen '" + out[i].name + "' has no gauges: add 'gauge NAME X Y' lines after it");
    return out;
}

}  // namespace panelhost::render
