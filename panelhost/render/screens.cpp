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

namespace panelhost::render {

namespace {

Screen cockpit() { return {"cockpit", default_layout(), false, {}}; }

Screen window(std::string name, std::string title, std::string ident, std::string key, int x, int y, bool visible,
              Layout layout) {
    return {std::move(name), std::move(layout), true, {std::move(title), std::move(ident), std::move(key), x, y, visible}};
}

}  // namespace

const std::vector<Screen>& screens() {
    static const std::vector<Screen> list = {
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
        window("standby", "KORVANEL Standby Instruments", "STANDBY_PANEL", "Shift+4", 0, 0, false,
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
