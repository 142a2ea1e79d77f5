// `panelhost gauges`: what the simulator finds in the module.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_util.h"
#include "tests/testbed/png.h"

namespace {

using e2e::Scratch;

// The module's registry as `panelhost gauges --json` lists it, in Linkage
// order: names, default sizes, root bitmaps and their sizes, every element in
// chain order with every field its table sets (kind, bitmap, position,
// reference, failure list, image flags, sources, scales, ranges, frames, text
// boxes, fonts and colours, whether it has a callback), every mouse area
// (box, cursor, flags, key event or callback) and which gauges have a gauge
// callback. The reviewed copy is
// tests/e2e/golden/gauges.json; an intended change of the module's tables is
// accepted by running this test with COCKPIT_UPDATE_GOLDEN=1 and reviewing
// the file's diff.
const std::filesystem::path golden_gauges = e2e::golden_gauges_path();

// The listing with the module's path (which is the build folder's) left out.
std::string listing_without_path(const std::string& out) {
    auto doc = nlohmann::ordered_json::parse(out);
    doc["module"] = "MODULE";
    return doc.dump(1) + "\n";
}

TEST(PanelhostGauges, JsonListsTheRegistryAsReviewed) {
    Scratch s;
    auto r = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string got = listing_without_path(r.out);
    const char* update = std::getenv("COCKPIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        e2e::write_file(golden_gauges, got);
        GTEST_SKIP() << "wrote " << golden_gauges << "; review its diff";
    }
    ASSERT_TRUE(std::filesystem::exists(golden_gauges)) << golden_gauges << " is missing";
    std::string want = e2e::slurp(golden_gauges);
    if (got == want)
        return;
    // Every differing line (up to 20), so that one run shows the whole change.
    std::istringstream a(want), b(got);
    std::string la, lb, report;
    int shown = 0;
    for (int line = 1; shown < 20; ++line) {
        bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b)
            break;
        if (la != lb || more_a != more_b) {
            report += golden_gauges.string() + ":" + std::to_string(line) + ": reviewed \"" + (more_a ? la : "(end)") +
                      "\", the module lists \"" + (more_b ? lb : "(end)") + "\"\n";
            ++shown;
        }
    }
    ADD_FAILURE() << report
                  << "if the change is intended, run this test with COCKPIT_UPDATE_GOLDEN=1 and review the file's diff";
}

// What holds for every gauge whatever its tables: a static root, and no
// mouse areas without a mouse table.
TEST(PanelhostGauges, EveryGaugeHasAStaticRoot) {
    Scratch s;
    auto r = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    auto doc = nlohmann::json::parse(r.out);
    ASSERT_FALSE(doc["gauges"].empty());
    for (const auto& g : doc["gauges"]) {
        std::string name = g["name"];
        ASSERT_GE(g["elements"].get<int>(), 1) << name;
        EXPECT_EQ(g["element_kinds"][0], "static") << name << ": every root is a static image";
        if (!g["mouse_table"].get<bool>()) {
            EXPECT_TRUE(g["mouse_areas"].empty()) << name;
        }
    }
}

TEST(PanelhostGauges, TableNamesEveryGauge) {
    Scratch s;
    auto r = e2e::panelhost({"gauges"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& name : e2e::golden_gauge_names()) {
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\\b" + name + "\\b"))) << name;
    }
}

// Every command answers --help (and the list picks up commands added later).
// The simulator's panel.cfg of the whole cockpit in one window
// (--whole-cockpit) puts every gauge of the module on the background, each
// in a place of its own: two gauges given one place, or drawn over each
// other, would hide one of them in the cockpit. (The four windows written by
// default are held to the same by tests/e2e/screens_test.cpp.)
TEST(PanelCfg, EveryGaugeHasItsOwnPlaceOnTheBackground) {
    Scratch s;
    auto r = e2e::panelhost({"panel-cfg", "--whole-cockpit", "--out", s.dir.string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string bmp = e2e::slurp(s / "korvanel_panel.bmp");
    ASSERT_GT(bmp.size(), 26u);
    auto le32 = [&](std::size_t at) {
        return std::int32_t(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16 |
                            uint32_t(uint8_t(bmp[at + 3])) << 24);
    };
    const int width = le32(18), height = std::abs(le32(22));
    struct Place {
        std::string gauge;
        int x, y, w, h;
    };
    std::vector<Place> places;
    std::istringstream cfg(e2e::slurp(s / "panel.cfg"));
    const std::regex line(R"(gauge\d\d=KORVANEL!(\w+), (-?\d+), (-?\d+), (\d+), (\d+))");
    std::smatch m;
    for (std::string l; std::getline(cfg, l);) {
        if (!l.empty() && l.back() == '\r')   // the simulator's CR LF lines
            l.pop_back();
        if (std::regex_match(l, m, line))
            places.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
    }
    std::vector<std::string> names;
    for (const auto& p : places)
        names.push_back(p.gauge);
    std::vector<std::string> all = e2e::golden_gauge_names();
    std::sort(names.begin(), names.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(names, all) << "each of the module's gauges once";
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& a = places[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= width && a.y + a.h <= height)
            << a.gauge << " at " << a.x << ", " << a.y << " runs off the " << width << " x " << height << " background";
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const Place& b = places[j];
            EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                << a.gauge << " and " << b.gauge << " overlap";
        }
    }
}

TEST(PanelhostHelp, EveryCommandAnswersHelp) {
    Scratch s;
    auto top = e2e::panelhost({"--help"}, s);
    ASSERT_EQ(top.code, 0);
    std::regex command_line("^  ([a-z][a-z0-9-]*) ");
    std::vector<std::string> names;
    std::istringstream in(top.out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, command_line))
            names.push_back(m[1]);
    }
    for (const char* must : {"gauges", "run", "vars"})
        EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must;
    for (const auto& name : names) {
        auto r = e2e::panelhost({name, "--help"}, s);
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_NE(r.out.find("usage: panelhost " + name), std::string::npos) << name << ": " << r.out;
    }
    auto bad = e2e::panelhost({"fly"}, s);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("unknown command 'fly'"), std::string::npos);
}

TEST(PanelhostVars, CatalogueSaysHowEachValueIsCarried) {
    Scratch s;
    auto r = e2e::panelhost({"vars", "--json"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> carry;
    auto doc = nlohmann::json::parse(r.out);
    for (const auto& v : doc["vars"])
        carry[v["id"].get<std::string>()] = v["carry"].get<std::string>();
    struct Case {
        const char* id;
        const char* carry;
    } cases[] = {{"0x2f", "text"}, {"0x347", "text"}, {"0x2e", "bits"}, {"0x18", "bits"},
                 {"0x49", "number"}, {"0x14d", "number"}, {"0xa", "number"}};
    for (const auto& c : cases)
        EXPECT_EQ(carry[c.id], c.carry) << c.id;
}

}  // namespace

namespace {

// `panelhost guide`: its texts, checked against the module's gauges and mouse
// areas, and what the guide says of each area. Each case is the shipped
// tables with one line changed, and what the refusal must name.
TEST(PanelhostGuide, TablesThatDoNotMatchTheModuleAreRefusedByLine) {
    const std::filesystem::path shipped = std::filesystem::path(COCKPIT_SOURCE_DIR) / "resources/package";
    const std::string gauges = e2e::slurp(shipped / "gauges.tsv"), areas = e2e::slurp(shipped / "areas.tsv");
    auto without = [](std::string text, const std::string& starting) {
        auto at = text.find("\n" + starting);
        return at == std::string::npos ? std::string("MISSING ") + starting : text.erase(at, text.find('\n', at + 1) - at);
    };
    struct Case {
        const char* what;
        std::string gauges, areas;
        int code;
        const char* says;
    } cases[] = {
        {"the shipped tables", gauges, areas, 0, ""},
        {"a gauge without its text", without(gauges, "EADI\t"), areas, 2, "EADI"},
        {"a text for a gauge the module lacks", gauges + "NOPE\tNope\tNothing.\n", areas, 2,
         "the module has no gauge 'NOPE'"},
        {"a gauge's text twice", gauges + "CLK\tClock\tAgain.\n", areas, 2, "CLK has its text already at line"},
        {"an area past the gauge's table", gauges, areas + "GEAR\t40\tNo such area.\n", 2, "GEAR has"},
        {"an area index that is not a number", gauges, areas + "GEAR\tfirst\tA name.\n", 2, "is not an index"},
        {"an area without its text", gauges, without(areas, "GEAR\t0\t"), 2, "GEAR mouse area 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.gauges.find("MISSING"), std::string::npos) << "the shipped table has changed: mend this case";
        ASSERT_EQ(c.areas.find("MISSING"), std::string::npos) << "the shipped table has changed: mend this case";
        Scratch s;
        e2e::write_file(s / "gauges.tsv", c.gauges);
        e2e::write_file(s / "areas.tsv", c.areas);
        auto r = e2e::panelhost({"guide", "--check", "--texts", s.dir.string()}, s);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Every area a held button repeats is marked so in the guide, and no other.
TEST(PanelhostGuide, AreasThatRepeatWhileHeldAreMarked) {
    Scratch s;
    auto listing = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(listing.code, 0) << listing.err;
    std::size_t repeating = 0, areas = 0;
    const auto doc = nlohmann::json::parse(listing.out);
    for (const auto& g : doc["gauges"])
        for (const auto& a : g["mouse_areas"]) {
            ++areas;
            repeating += (a["flags"].get<std::uint32_t>() & 0x00200000u) != 0;   // the simulator's repeat bit
        }
    ASSERT_GT(repeating, 0u);
    auto r = e2e::panelhost({"guide", "--out", (s / "guide").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string page = e2e::slurp(s / "guide" / "index.html");
    std::size_t held = 0, items = 0;
    for (auto at = page.find("(hold)"); at != std::string::npos; at = page.find("(hold)", at + 1))
        ++held;
    for (auto at = page.find("<ol class=\"areas\">"); at != std::string::npos; at = page.find("<ol class=\"areas\">", at)) {
        const auto end = page.find("</ol>", at);
        for (auto li = page.find("<li>", at); li < end; li = page.find("<li>", li + 1))
            ++items;
        at = end;
    }
    EXPECT_EQ(items, areas) << "each mouse area listed once";
    EXPECT_EQ(held, repeating);
}

// The guide's pictures of small gauges are enlarged by whole pixels so that
// a pilot can read them: as many times as keeps the longer side within 320
// pixels, at most six; a gauge larger than that is shown as it is.
TEST(PanelhostGuide, SmallGaugesAreEnlargedAsFarAsTheLongerSideAllows) {
    Scratch s;
    auto listing = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(listing.code, 0) << listing.err;
    auto r = e2e::panelhost({"guide", "--out", (s / "guide").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    auto be32 = [](const std::string& b, std::size_t at) {
        return int(std::uint8_t(b[at])) << 24 | int(std::uint8_t(b[at + 1])) << 16 | int(std::uint8_t(b[at + 2])) << 8 |
               int(std::uint8_t(b[at + 3]));
    };
    int enlarged = 0;
    const auto doc = nlohmann::json::parse(listing.out);
    for (const auto& g : doc["gauges"]) {
        const std::string name = g["name"];
        SCOPED_TRACE(name);
        const int w = g["root_size"][0], h = g["root_size"][1], longer = std::max(w, h);
        for (const char* light : {"day", "night"}) {
            const std::string png = e2e::slurp(s / "guide" / (name + "-" + light + ".png"));
            ASSERT_GT(png.size(), 24u) << light;
            const int pw = be32(png, 16), ph = be32(png, 20);
            ASSERT_EQ(pw % w, 0) << light << ": enlarged by whole pixels";
            const int times = pw / w;
            EXPECT_EQ(ph, h * times) << light;
            EXPECT_TRUE(times >= 1 && times <= 6) << times;
            if (times > 1) {
                EXPECT_LE(longer * times, 320) << light;
            }
            if (times < 6) {
                EXPECT_GT(longer * (times + 1), 320) << light << ": could be enlarged once more";
            }
            enlarged += times > 1;
        }
    }
    EXPECT_GT(enlarged, 0);
}

// The guide's picture of a gauge's clickable areas is its day picture with
// each area outlined (yellow, inside a black line) and numbered from 1 in a
// black tab at its top-left corner: every outline whole, every number in its
// tab, and the gauge itself untouched everywhere else.
TEST(PanelhostGuide, TheAreasPictureOutlinesAndNumbersEveryArea) {
    Scratch s;
    auto listing = e2e::panelhost({"gauges", "--json"}, s);
    ASSERT_EQ(listing.code, 0) << listing.err;
    auto r = e2e::panelhost({"guide", "--out", (s / "guide").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    constexpr std::uint32_t OUTLINE = 0xFFD21E, BLACK = 0;
    struct Rect {
        int x, y, w, h;
        bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    int areas_seen = 0;
    const auto doc = nlohmann::json::parse(listing.out);
    for (const auto& g : doc["gauges"]) {
        if (g["mouse_areas"].empty())
            continue;
        const std::string name = g["name"];
        SCOPED_TRACE(name);
        const int root_w = g["root_size"][0];
        const auto day = testpng::read_file((s / "guide" / (name + "-day.png")).string());
        const auto pic = testpng::read_file((s / "guide" / (name + "-areas.png")).string());
        ASSERT_EQ(day.error, "");
        ASSERT_EQ(pic.error, "");
        const int ds = day.w / root_w, as = pic.w / root_w;
        ASSERT_GE(as, 1);
        // Where each area is drawn: its yellow band (2 pixels inside its box,
        // at least 3 wide), the black line round it, its number's tab.
        std::vector<Rect> boxes, rings, tabs;
        for (const auto& a : g["mouse_areas"]) {
            const auto& b = a["box"];
            Rect box{int(b[0]) * as, int(b[1]) * as, std::max(int(b[2]) * as, 3), std::max(int(b[3]) * as, 3)};
            boxes.push_back(box);
            rings.push_back({box.x - 1, box.y - 1, box.w + 2, box.h + 2});
            const int tw = 8 + 8 * int(std::to_string(int(a["index"]) + 1).size()), th = 14;
            tabs.push_back({std::clamp(box.x, 0, std::max(pic.w - tw, 0)), std::clamp(box.y, 0, std::max(pic.h - th, 0)),
                            tw, th});
        }
        auto on_ring = [&](std::size_t i, int x, int y) {
            const Rect& o = rings[i];
            return o.holds(x, y) && !Rect{o.x + 3, o.y + 3, o.w - 6, o.h - 6}.holds(x, y);
        };
        auto covered = [&](std::size_t but, int x, int y) {   // by another area's outline or any tab
            for (std::size_t j = 0; j < boxes.size(); ++j)
                if (tabs[j].holds(x, y) || (j != but && on_ring(j, x, y)))
                    return true;
            return false;
        };
        int untouched_wrong = 0, band_wrong = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                bool drawn_on = false;
                for (std::size_t i = 0; i < boxes.size() && !drawn_on; ++i)
                    drawn_on = on_ring(i, x, y) || tabs[i].holds(x, y);
                if (!drawn_on)
                    untouched_wrong += pic.at(x, y) != day.at(x / as * ds, y / as * ds);
            }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Rect& b = boxes[i];
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x) {
                    const bool band = x < b.x + 2 || x >= b.x + b.w - 2 || y < b.y + 2 || y >= b.y + b.h - 2;
                    if (band && x < pic.w && y < pic.h && !covered(i, x, y))
                        band_wrong += pic.at(x, y) != OUTLINE;
                }
            // The number: on the black of its tab, in the middle of it.
            const Rect& t = tabs[i];
            bool overlapped = false;
            for (std::size_t j = 0; j < tabs.size(); ++j)
                overlapped = overlapped || (j != i && t.x < tabs[j].x + tabs[j].w && tabs[j].x < t.x + t.w &&
                                            t.y < tabs[j].y + tabs[j].h && tabs[j].y < t.y + t.h);
            if (overlapped)
                continue;
            int first = -1, last = -1;
            for (int y = t.y; y < t.y + t.h; ++y)
                for (int x = t.x; x < t.x + t.w; ++x)
                    if (pic.at(x, y) != BLACK) {
                        first = first < 0 ? y - t.y : first;
                        last = y - t.y;
                    }
            EXPECT_GE(first, 0) << "area " << i + 1 << ": no number in its tab";
            EXPECT_LE(std::abs(first - (t.h - 1 - last)), 1)
                << "area " << i + 1 << ": its number, rows " << first << " to " << last << " of its tab, is off its middle";
            ++areas_seen;
        }
        EXPECT_EQ(untouched_wrong, 0) << "pixels of the gauge changed outside the outlines and tabs";
        EXPECT_EQ(band_wrong, 0) << "pixels of an outline not yellow";
    }
    EXPECT_GT(areas_seen, 10);
}

}  // namespace
