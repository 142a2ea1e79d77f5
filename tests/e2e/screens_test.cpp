// The screens as the pilot's panel gets them: panel.cfg read back as the
// simulator reads it gives each window the screen's gauges where panelhost
// draws them, its background of the window's size, its place and size on
// the 1024 x 768 screen; `render --screen` writes a picture of the screen's
// size.
#include <map>
#include <regex>

#include "panelhost/render/screens.h"
#include "tests/e2e/e2e_util.h"

namespace {

namespace render = panelhost::render;

// A panel.cfg as sections of key=value lines in file order (comments and
// blank lines left out; CR LF line ends).
using Section = std::vector<std::pair<std::string, std::string>>;
std::map<std::string, Section> read_cfg(const std::string& text, std::string* problems) {
    std::map<std::string, Section> out;
    std::string section, line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (line.empty() || line.back() != '\r')
            *problems += "a line without CR LF: " + line + "\n";
        else
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            out[section];
        } else if (auto eq = line.find('='); eq != std::string::npos && !section.empty()) {
            out[section].emplace_back(line.substr(0, eq), line.substr(eq + 1));
        } else {
            *problems += "not key=value in a section: " + line + "\n";
        }
    }
    return out;
}

std::string field(const Section& s, const std::string& key) {
    for (const auto& [k, v] : s)
        if (k == key)
            return v;
    return "";
}

// The width and height a 24-bit BMP's header gives.
std::pair<int, int> bmp_size(const std::string& data) {
    if (data.size() < 26 || data.compare(0, 2, "BM") != 0)
        return {-1, -1};
    auto i32 = [&](std::size_t at) {
        return int(unsigned(std::uint8_t(data[at])) | unsigned(std::uint8_t(data[at + 1])) << 8 |
                   unsigned(std::uint8_t(data[at + 2])) << 16 | unsigned(std::uint8_t(data[at + 3])) << 24);
    };
    return {i32(18), i32(22)};
}

// What is wrong with a 24-bit BMP's headers, as the simulator reads them
// (the file's length, where the pixels start, their rows padded to four
// bytes, uncompressed); empty when nothing is.
std::string bmp_fault(const std::string& data) {
    if (data.size() < 54 || data.compare(0, 2, "BM") != 0)
        return "not a BMP";
    auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(data[at])) | unsigned(std::uint8_t(data[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return std::size_t(u16(at) | u16(at + 2) << 16); };
    const auto [w, h] = bmp_size(data);
    const std::size_t pixels = std::size_t(h) * ((std::size_t(w) * 3 + 3) / 4 * 4);
    struct Field {
        const char* name;
        std::size_t got, want;
    };
    const Field fields[] = {
        {"file size", u32(2), data.size()},
        {"pixels' offset", u32(10), 54},
        {"info header's size", u32(14), 40},
        {"planes", u16(26), 1},
        {"bits per pixel", u16(28), 24},
        {"compression", u32(30), 0},
        {"pixels' size", u32(34), pixels},
        {"palette's colours", u32(46), 0},   // none: the pixels follow the headers
        {"colours that matter", u32(50), 0},
        {"length after the headers", data.size() - 54, pixels},
    };
    for (const auto& f : fields)
        if (f.got != f.want)
            return std::string(f.name) + " " + std::to_string(f.got) + ", want " + std::to_string(f.want);
    return "";
}

std::string fraction(int pixels, int of) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", double(pixels) / of);
    return s;
}

TEST(PanelCfg, ReadBackGivesEachWindowItsScreen) {
    e2e::Scratch s;
    auto r = e2e::panelhost({"panel-cfg", "--out", (s / "panel").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");   // every gauge has a window
    std::string problems;
    auto cfg = read_cfg(e2e::slurp(s / "panel/panel.cfg"), &problems);
    EXPECT_EQ(problems, "");
    const Section& titles = cfg["Window Titles"];
    std::size_t n = 0;
    for (const auto& sc : render::screens()) {
        if (!sc.window)
            continue;
        SCOPED_TRACE(sc.name);
        char key[16];
        std::snprintf(key, sizeof key, "Window%02zu", n++);
        ASSERT_LE(n, titles.size());
        EXPECT_EQ(titles[n - 1], (std::pair<std::string, std::string>{key, sc.win.title}));
        const Section& w = cfg[key];
        const std::string file = field(w, "file");
        EXPECT_EQ(file, "korvanel_" + sc.name + ".bmp");
        EXPECT_EQ(bmp_size(e2e::slurp(s / ("panel/" + file))), std::make_pair(sc.layout.w, sc.layout.h));
        EXPECT_EQ(bmp_fault(e2e::slurp(s / ("panel/" + file))), "") << file;
        EXPECT_EQ(field(w, "size_mm"), std::to_string(sc.layout.w));
        EXPECT_EQ(field(w, "window_pos"), fraction(sc.win.x, render::SIM_SCREEN_W) + ", " +
                                              fraction(sc.win.y, render::SIM_SCREEN_H));
        EXPECT_EQ(field(w, "window_size"), fraction(sc.layout.w, render::SIM_SCREEN_W) + ", " +
                                               fraction(sc.layout.h, render::SIM_SCREEN_H));
        EXPECT_EQ(field(w, "visible"), sc.win.visible ? "1" : "0");
        EXPECT_EQ(field(w, "ident"), sc.win.ident);
        // The gauge lines, numbered from 00, are the screen's places in order.
        std::vector<std::string> got, want;
        const std::regex line(R"(KORVANEL!(\w+), (\d+), (\d+), \d+, \d+)");
        for (const auto& [k, v] : w) {
            if (k.rfind("gauge", 0) != 0)
                continue;
            char nn[16];
            std::snprintf(nn, sizeof nn, "gauge%02zu", got.size());
            EXPECT_EQ(k, nn);
            std::smatch m;
            got.push_back(std::regex_match(v, m, line) ? m[1].str() + " " + m[2].str() + " " + m[3].str() : v);
        }
        for (const auto& p : sc.layout.gauges)
            want.push_back(p.gauge + " " + std::to_string(p.x) + " " + std::to_string(p.y));
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(titles.size(), n);
}

// The width and height in a PNG's header: big-endian, after the signature and IHDR's tag.
std::pair<int, int> png_size(const std::string& data) {
    if (data.size() < 24)
        return {-1, -1};
    auto u32 = [&](std::size_t at) {
        return int(unsigned(std::uint8_t(data[at])) << 24 | unsigned(std::uint8_t(data[at + 1])) << 16 |
                   unsigned(std::uint8_t(data[at + 2])) << 8 | unsigned(std::uint8_t(data[at + 3])));
    };
    return {u32(16), u32(20)};
}

TEST(RenderScreen, DrawsEachScreenAtItsSize) {
    e2e::Scratch s;
    for (const auto& sc : render::screens()) {
        SCOPED_TRACE(sc.name);
        auto png = s / (sc.name + ".png");
        auto r = e2e::panelhost({"render", "--screen", sc.name, "--out", png.string()}, s);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(png_size(e2e::slurp(png)), std::make_pair(sc.layout.w, sc.layout.h));
        // As a window scaled by whole pixels shows it: three times each way.
        auto big = s / (sc.name + "-3.png");
        r = e2e::panelhost({"render", "--screen", sc.name, "--scale", "3", "--out", big.string()}, s);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(png_size(e2e::slurp(big)), std::make_pair(3 * sc.layout.w, 3 * sc.layout.h));
    }
    // A builder's screen, drawn at its size with its gauge twice as large.
    e2e::write_file(s / "screens.txt", "screen tablet 1000 600\ngauge EADI 0 0 2\n");
    auto own = e2e::panelhost({"render", "--screens", (s / "screens.txt").string(), "--screen", "tablet", "--out",
                               (s / "tablet.png").string()},
                              s);
    ASSERT_EQ(own.code, 0) << own.err;
    std::string data = e2e::slurp(s / "tablet.png");
    ASSERT_GE(data.size(), 24u);
    EXPECT_EQ(data.substr(16, 8), std::string("\0\0\x03\xe8\0\0\x02\x58", 8));   // 1000 x 600
    // The cockpit screen is the cockpit render draws without one.
    auto r = e2e::panelhost({"render", "--out", (s / "whole.png").string()}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(e2e::slurp(s / "whole.png"), e2e::slurp(s / "cockpit.png"));
}

}  // namespace
