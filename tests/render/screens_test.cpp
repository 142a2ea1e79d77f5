// The screens: the whole cockpit places every gauge of the module once, the
// simulator's panel windows between them place every gauge once more, each
// window fits the 1024 x 768 screen it is laid out for, no gauge covers
// another or leaves its screen, and a screen draws each gauge as the
// cockpit draws it.
#include <map>
#include <sstream>
#include <unistd.h>

#include "panelhost/render/screens.h"
#include "tests/docs/documented_table.h"
#include "tests/render/reading.h"

namespace {

namespace render = panelhost::render;

// A gauge's rectangle in its screen's pixels, with x, y as the top left corner. The right and
// bottom edges are exclusive: x + w is the first column past the gauge.
struct Box {
    std::string gauge;
    int x, y, w, h;
};

// Each gauge's rectangle on `layout`, at its root bitmap's size (as the
// renderer and panel.cfg size it).
std::vector<Box> boxes(testbed::TestBed& bed, const render::Bitmaps& bitmaps, const render::Layout& layout) {
    // Sizes are taken at scale one, since the placement's own scale is not read here; a caller
    // with a scaled layout would get boxes that are too small.
    std::vector<Box> out;
    for (const auto& p : layout.gauges) {
        GaugeHeader* g = bed.host().gauge(p.gauge);
        if (g == nullptr) {
            // The unknown gauge fails the test but the rest are still measured. The result can
            // then be shorter than layout.gauges, so match boxes by name and not by index.
            ADD_FAILURE() << p.gauge << " is placed but the module has no such gauge";
            continue;
        }
        auto chain = panelhost::Host::chain(g);
        // The first element of the chain carries the gauge's background, whose bitmap gives the
        // size. With no element or no such bitmap, the gauge counts as a square of g->size.
        const render::Bitmap* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
        out.push_back({p.gauge, p.x, p.y, root ? root->w : int(g->size), root ? root->h : int(g->size)});
    }
    return out;
}

TEST(Screens, EveryGaugeOnceOnTheCockpitAndOnceAcrossTheWindows) {
    testbed::TestBed bed;
    std::map<std::string, int> cockpit, windows;
    // A missing name starts at zero in the map, so a gauge placed twice, even on one screen,
    // counts 2. Screens that are not windows all count toward the cockpit.
    for (const auto& s : render::screens())
        for (const auto& p : s.layout.gauges)
            ++(s.window ? windows : cockpit)[p.gauge];
    for (GaugeHeader* g : bed.host().gauges()) {
        EXPECT_EQ(cockpit[g->name], 1) << g->name << " on the cockpit";
        EXPECT_EQ(windows[g->name], 1) << g->name << " across the panel windows";
    }
    // The lookups in the loop above add an unplaced gauge with a count of zero, so each map now
    // holds the module's names and the placed names together. Equal sizes therefore mean that no
    // screen places a name the module lacks.
    EXPECT_EQ(cockpit.size(), bed.host().gauges().size());
    EXPECT_EQ(windows.size(), bed.host().gauges().size());
    // This one must stop the test, because the next line dereferences the screen.
    ASSERT_NE(render::find_screen("cockpit"), nullptr);
    EXPECT_EQ(render::find_screen("cockpit")->layout.gauges.size(), render::default_layout().gauges.size());
}

TEST(Screens, WindowsFitTheSimulatorsScreenAndGaugesFitTheirScreens) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    // Each maps an ident or key to the first window that uses it. They live outside the loop
    // because a repeat matters across windows: emplace then inserts nothing and returns false in
    // second.
    std::map<std::string, std::string> idents, keys;
    int shown = 0;
    for (const auto& s : render::screens()) {
        SCOPED_TRACE(s.name);
        if (s.window) {
            EXPECT_GE(s.win.x, 0);
            EXPECT_GE(s.win.y, 0);
            // A window may end exactly at the screen's edge, so these compare with <= and not <.
            EXPECT_LE(s.win.x + s.layout.w, render::SIM_SCREEN_W);
            EXPECT_LE(s.win.y + s.layout.h, render::SIM_SCREEN_H);
            EXPECT_TRUE(idents.emplace(s.win.ident, s.name).second) << "ident " << s.win.ident << " twice";
            EXPECT_TRUE(keys.emplace(s.win.key, s.name).second) << "key " << s.win.key << " twice";
            shown += s.win.visible;
        }
        auto b = boxes(bed, bitmaps, s.layout);
        for (std::size_t i = 0; i < b.size(); ++i) {
            // One failure message serves all four edges, and it gives the place and the screen's
            // size. A gauge flush with the right or bottom edge passes.
            EXPECT_TRUE(b[i].x >= 0 && b[i].y >= 0 && b[i].x + b[i].w <= s.layout.w && b[i].y + b[i].h <= s.layout.h)
                << b[i].gauge << " at " << b[i].x << ", " << b[i].y << " leaves the " << s.layout.w << " x "
                << s.layout.h << " screen";
            // Starting at i + 1 compares each pair once and no gauge with itself. Two rectangles
            // overlap when each begins before the other ends on both axes. The strict < lets
            // neighbours touch: a gauge 452 wide at x = 0 and another at x = 452 give 452 < 452,
            // which is false.
            for (std::size_t k = i + 1; k < b.size(); ++k)
                EXPECT_FALSE(b[i].x < b[k].x + b[k].w && b[k].x < b[i].x + b[i].w && b[i].y < b[k].y + b[k].h &&
                             b[k].y < b[i].y + b[i].h)
                    << b[i].gauge << " and " << b[k].gauge << " overlap";
        }
    }
    // The main panel is open when the flight starts; the pop-ups wait for their keys.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(idents.count("MAIN_PANEL"), 1u);
}

TEST(Screens, EachWindowDrawsItsGaugesAsTheCockpitDoes) {
    testbed::TestBed bed;
    // Sets several variables before the single frame that all the drawings below share, so that a
    // difference in pixels can come only from the drawing and not from the values.
    bed.set(0x3d, 137).set(0x4a, 4321).set(0x50, -12.5).set(0xa, 1);
    bed.frame(1000);
    render::Bitmaps bitmaps(bed.host().module());
    // One renderer makes all the drawings, and it turns needles at their rate from the last
    // drawing. Equal pixels thus also require that drawing the same frame again does not move a
    // needle further.
    render::Renderer r(bitmaps);
    for (bool night : {false, true}) {
        render::Lighting light{night, night};
        // Drawn once for each lighting and then compared with all the windows, so a window is
        // never held against the cockpit in the other light.
        const render::Image cockpit = render::draw_panel(r, bed.host(), bed.last(), light);
        std::map<std::string, Box> on_cockpit;
        for (const auto& b : boxes(bed, bitmaps, render::default_layout()))
            on_cockpit[b.gauge] = b;
        for (const auto& s : render::screens()) {
            SCOPED_TRACE(s.name + (night ? " at night" : " by day"));
            const render::Image img = render::draw_layout(r, bed.host(), bed.last(), s.layout, light);
            // The size must be right before the pixel loops read the image at places that come
            // from the layout.
            ASSERT_EQ(img.w, s.layout.w);
            ASSERT_EQ(img.h, s.layout.h);
            for (const auto& b : boxes(bed, bitmaps, s.layout)) {
                // A gauge that a window has and the cockpit lacks makes at() throw, which fails
                // the test here instead of comparing with an empty box.
                const Box& c = on_cockpit.at(b.gauge);
                // Counting the differing pixels gives one message per gauge rather than one per
                // pixel. The whole rectangle is compared, including whatever shows where the gauge
                // draws nothing.
                int differ = 0;
                for (int y = 0; y < b.h; ++y)
                    for (int x = 0; x < b.w; ++x)
                        differ += img.at(b.x + x, b.y + y) != cockpit.at(c.x + x, c.y + y);
                EXPECT_EQ(differ, 0) << b.gauge << ": pixels unlike the cockpit's";
            }
        }
    }
}

}  // namespace

namespace {

// A builder's screens file, written for one case.
std::string screens_file(const std::string& text) {
    // There is a current test only while one runs, so call this from a test's body. The process id
    // and the test's name keep parallel runs apart; a second call in the same test overwrites the
    // first file.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "screens-" + std::to_string(::getpid()) + "-" + info->name() + ".txt";
    // Binary mode keeps \r\n and \n as the case wrote them. The unnamed stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(BuildersScreens, AFileGivesItsScreensWithTheirScales) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    // The text mixes both line endings, a comment line, a trailing comment and a blank line. EADI
    // is 452 x 284, so at scale 2 it ends at x = 904, just where AP2 begins: they touch without
    // overlapping.
    const std::string path = screens_file(
        "# the captain's tablet\r\n"
        "screen tablet 1280 800\r\n"
        "gauge EADI 0 0 2     # twice its size\r\n"
        "gauge AP2 904 0\r\n"
        "\r\n"
        "screen lamp 26 52\n"
        "gauge GPWS 0 0\n");
    auto got = render::read_screens(path, bed.host(), bitmaps);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "tablet");
    EXPECT_EQ(got[0].layout.w, 1280);
    EXPECT_EQ(got[0].layout.h, 800);
    ASSERT_EQ(got[0].layout.gauges.size(), 2u);
    EXPECT_EQ(got[0].layout.gauges[0].scale, 2);
    EXPECT_EQ(got[0].layout.gauges[1].x, 904);
    EXPECT_FALSE(got[0].window);
    EXPECT_EQ(got[1].layout.gauges[0].gauge, "GPWS");

    // Drawn twice its size, each pixel of the gauge is a 2 x 2 block.
    bed.frame(1000);
    render::Renderer r(bitmaps);
    // Copying the layout keeps the screen's size, so the two drawings differ only in their gauges:
    // here EADI alone, with no scale given.
    render::Layout at_one = got[0].layout;
    at_one.gauges = {{"EADI", 0, 0}};
    const render::Image one = render::draw_layout(r, bed.host(), bed.last(), at_one, {});
    const render::Image two = render::draw_layout(r, bed.host(), bed.last(), got[0].layout, {});
    int differ = 0;
    // Covers just the doubled EADI, 904 x 568, which leaves AP2 out. Integer division maps a block
    // back to its pixel: columns 10 and 11 both read column 5 of the plain drawing.
    for (int y = 0; y < 284 * 2; ++y)
        for (int x = 0; x < 452 * 2; ++x)
            differ += two.at(x, y) != one.at(x / 2, y / 2);
    EXPECT_EQ(differ, 0);
}

TEST(BuildersScreens, EachFaultNamesItsLineAndTheFix) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    // `says` is a part of the message, with the line number where it starts with one. The places
    // offered are the screen's size less the gauge's: 800 - 452 = 348 and 600 - 284 = 316. At
    // scale 2 EADI is 904 x 568, so x would be -104 and is given as 0, while y is 600 - 568 = 32.
    struct Case {
        const char* what;
        const char* text;
        const char* says;
    } cases[] = {
        {"unknown gauge", "screen a 800 600\ngauge EADJ 0 0\n", ":2: the module has no gauge 'EADJ'; its gauges are "},
        {"overlap", "screen a 800 600\ngauge EADI 0 0\ngauge AP2 400 100\n",
         ":3: AP2 (400, 100, 58 x 90) overlaps EADI of line 2: move one of them"},
        {"overlap from above", "screen a 800 600\ngauge EADI 0 100\ngauge AP2 400 50\n",
         ":3: AP2 (400, 50, 58 x 90) overlaps EADI of line 2: move one of them"},
        {"overlap from the left", "screen a 800 600\ngauge EADI 100 0\ngauge AP2 50 100\n",
         ":3: AP2 (50, 100, 58 x 90) overlaps EADI of line 2: move one of them"},
        {"off the screen", "screen a 800 600\ngauge EADI 400 0\n",
         ":2: EADI at 400, 0 is 452 x 284 and leaves the 800 x 600 screen: place it at x <= 348, y <= 316"},
        {"too large at its scale", "screen a 800 600\ngauge EADI 0 0 2\n",
         "leaves the 800 x 600 screen: place it at x <= 0, y <= 32, with a smaller scale or on a larger screen"},
        {"fractional scale", "screen a 800 600\ngauge GPWS 0 0 1.5\n",
         ":2: the scale '1.5' is not a whole number from 1 to 4"},
        {"scale zero", "screen a 800 600\ngauge GPWS 0 0 0\n", "the scale '0' is not a whole number from 1 to 4"},
        {"scale too large", "screen a 800 600\ngauge GPWS 0 0 5\n", "the scale '5' is not a whole number"},
        {"negative place", "screen a 800 600\ngauge GPWS -1 0\n", ":2: the gauge's X and Y are whole numbers"},
        {"gauge before a screen", "gauge GPWS 0 0\n", ":1: a gauge line comes after the 'screen NAME WIDTH HEIGHT'"},
        {"twice on a screen", "screen a 800 600\ngauge GPWS 0 0\ngauge GPWS 100 0\n",
         ":3: GPWS is on the screen 'a' already (line 2)"},
        {"a built-in name", "screen main 800 600\ngauge GPWS 0 0\n", ":1: a screen 'main' is built in"},
        {"a name twice", "screen a 80 60\ngauge GPWS 0 0\nscreen a 80 60\ngauge GPWS 0 0\n",
         ":3: the screen 'a' is named again (line 1)"},
        {"a name for no address", "screen A/B 80 60\n", ":1: the screen's name 'A/B' is shown in /screen/NAME"},
        {"bad size", "screen a 0 60\n", ":1: the screen's width and height are whole numbers of pixels from 1 to 8192"},
        {"no gauges", "screen a 80 60\n", ":1: the screen 'a' has no gauges"},
        {"no screens", "# nothing\n", ": no screens; begin one with 'screen NAME WIDTH HEIGHT'"},
        {"an unknown word", "screen a 80 60\nwindow GPWS 0 0\n", ":2: 'window' begins no line of a screens file"},
        {"missing numbers", "screen a 80\n", ":1: write a screen as 'screen NAME WIDTH HEIGHT'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = screens_file(c.text);
        try {
            render::read_screens(path, bed.host(), bitmaps);
            // Reached only when the reader accepted the faulty file. An exception of another type
            // is not caught below and ends the test, so later cases would not run.
            ADD_FAILURE() << "read without a fault";
        } catch (const render::ScreensError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // rfind with position 0 looks only at the start, so the message must begin with the
            // file's path. Together with a text such as ":2:" this checks the path:line: form.
            EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
        }
        // The checks above do not return early, so the file is removed after a failed case too.
        // The next case writes to the same path.
        std::remove(path.c_str());
    }
}

}  // namespace

namespace {

namespace render = panelhost::render;

// "OH MOH OHB GS1-GS6": the gauges as docs/package.md lists them, a run of
// numbered gauges written first-last.
std::vector<std::string> listed_gauges(const std::string& cell) {
    std::vector<std::string> out;
    std::istringstream words(cell);
    for (std::string w; words >> w;) {
        auto dash = w.find('-');
        if (dash == std::string::npos) {
            out.push_back(w);
            continue;
        }
        // A run needs a number in both names and stems of equal length, since the digits' position
        // in the first name also cuts the last. "GS1-GS3" splits at 2 into the stem "GS" and the
        // numbers 1 to 3, giving GS1, GS2 and GS3. Leading zeros would be lost.
        std::string first = w.substr(0, dash), last = w.substr(dash + 1);
        auto digits = first.find_first_of("0123456789");
        std::string stem = first.substr(0, digits);
        for (int n = std::stoi(first.substr(digits)); n <= std::stoi(last.substr(digits)); ++n)
            out.push_back(stem + std::to_string(n));
    }
    return out;
}

// docs/package.md's table of the package's panel windows is what a pilot
// reads to find a gauge: each window, in panel.cfg's order, with its ident,
// its screen, its size and its gauges in the order panel.cfg numbers them.
TEST(Screens, TheDocumentedWindowsAreThePanelsWindows) {
    auto rows = docs::documented_table("docs/package.md", "| Window | ident | Screen | Size (px) | Opens | Gauges |");
    ASSERT_FALSE(rows.empty()) << "docs/package.md: no table headed | Window | ident | Screen | ...";
    // Keeps the screens' order and leaves out those that are not windows. The pointers are used
    // after this loop, so screens() has to return a list that lasts.
    std::vector<const render::Screen*> windows;
    for (const auto& s : render::screens())
        if (s.window)
            windows.push_back(&s);
    // Rows and windows are paired by index below, so the counts must agree first. A row out of
    // order fails on its cells.
    ASSERT_EQ(rows.size(), windows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& cells = rows[i];
        const render::Screen& s = *windows[i];
        SCOPED_TRACE(s.name);
        ASSERT_EQ(cells.size(), 6u);
        char number[32];
        // The number counts windows alone, from zero and with two digits, so the first row begins
        // with "Window00 ".
        std::snprintf(number, sizeof number, "Window%02zu ", i);
        EXPECT_EQ(cells[0], number + s.win.title);
        std::string ident = cells[1];   // "`10100` (a number: ...)": its code span
        // For "`10100` (a number...)" the closing backtick is at index 6, so five characters are
        // taken from index 1: 10100. An ident without a leading backtick is compared as it stands.
        if (ident.rfind('`', 0) == 0)
            ident = ident.substr(1, ident.find('`', 1) - 1);
        EXPECT_EQ(ident, s.win.ident);
        EXPECT_EQ(cells[2], s.name);
        // Only the start of the cell has to match, so the table may add words after the size. The
        // key below may stand anywhere in its cell.
        EXPECT_EQ(cells[3].rfind(std::to_string(s.layout.w) + " x " + std::to_string(s.layout.h), 0), 0u) << cells[3];
        EXPECT_NE(cells[4].find(s.win.key), std::string::npos) << cells[4];
        std::vector<std::string> placed;
        for (const auto& p : s.layout.gauges)
            placed.push_back(p.gauge);
        // Comparing the lists checks the order and any repeats as well as the names.
        EXPECT_EQ(listed_gauges(cells[5]), placed) << cells[5];
    }
}

}  // namespace
