// The pictures of a run: a thinned run draws the first and last frame, every
// Nth frame and the frames in which a picture changed, and each of them is
// the very picture the full run draws (needles go on turning at their rate
// through the frames not drawn); the animated preview decodes, frame by
// frame, to the pictures it was given, each shown until the next one.
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "tests/render/reading.h"

namespace {

namespace fs = std::filesystem;
using panelhost::render::AnimatedPng;
using panelhost::render::FrameOptions;
using panelhost::render::FrameWriter;
using panelhost::render::Image;

// Whether a temporary file of `path` (its name, then ".partial") lies beside it.
bool partial_beside(const std::string& path) {
    fs::path p = path;
    for (const auto& e : fs::directory_iterator(p.parent_path()))
        if (e.path().filename().string().rfind(p.filename().string() + ".partial", 0) == 0)
            return true;
    return false;
}

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Twelve frames of the AP2 panel and the GS1 placard: the heading knob
// turned from 0 to 90 at frame 2 (6 degrees a frame at most), the panel
// lights on at frame 7.
void fly(FrameWriter& w, testbed::TestBed& bed) {
    for (u32 k = 1; k <= 12; ++k) {
        if (k == 2)
            bed.set(0x6b, 90);
        if (k == 7)
            bed.set(0xa, 1);
        w.write(bed.frame(1000 + 55 * k));
    }
    w.finish();
}

TEST(FramePictures, ThinnedRunDrawsTheSamplesAndTheChangesAsTheFullRunDoes) {
    TempDir all("frames-all"), some("frames-some");
    {
        testbed::TestBed bed({"AP2", "GS1"});
        FrameWriter w(bed.host(), all.path.string(), false);
        fly(w, bed);
        EXPECT_EQ(w.written(), 12u);
        EXPECT_EQ(w.error(), "");
    }
    {
        testbed::TestBed bed({"AP2", "GS1"});
        FrameWriter w(bed.host(), FrameOptions{some.path.string(), false, 4, ""});
        fly(w, bed);
        EXPECT_EQ(w.error(), "");
    }
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(some.path))
        names.insert(e.path().filename().string());
    // Frames 1, 5 and 9 by count, 7 for the lit placard, 12 the last.
    std::set<std::string> expected;
    for (const char* n : {"000001", "000005", "000007", "000009", "000012"})
        for (const char* g : {"AP2", "GS1"})
            expected.insert(std::string(g) + "-" + n + ".png");
    EXPECT_EQ(names, expected);
    for (const auto& n : names)
        EXPECT_TRUE(slurp(some.path / n) == slurp(all.path / n)) << n << " differs from the full run's";
}

// The frames of an animated PNG, composed as a viewer shows them, with how
// long each shows (ms).
struct Decoded {
    int w = 0, h = 0;
    unsigned declared = 0;
    std::vector<std::vector<uint8_t>> frames;   // RGB
    std::vector<double> delays;
    std::string fault;
};

Decoded decode(const std::string& d) {
    Decoded out;
    auto u32at = [&](std::size_t i) {
        return uint32_t(uint8_t(d[i])) << 24 | uint32_t(uint8_t(d[i + 1])) << 16 | uint32_t(uint8_t(d[i + 2])) << 8 |
               uint32_t(uint8_t(d[i + 3]));
    };
    if (d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        out.fault = "no PNG signature";
        return out;
    }
    std::vector<uint8_t> canvas;
    struct Pending {
        uint32_t w, h, x, y;
        double delay;
        std::string data;
    } cur{};
    bool have = false;
    uint32_t sequence = 0;
    auto compose = [&]() -> bool {
        std::vector<uint8_t> raw(std::size_t(cur.h) * (cur.w * 3 + 1));
        uLongf n = raw.size();
        if (uncompress(raw.data(), &n, reinterpret_cast<const Bytef*>(cur.data.data()), uLong(cur.data.size())) !=
                Z_OK ||
            n != raw.size())
            return false;
        std::vector<uint8_t> above(cur.w * 3, 0);
        for (uint32_t y = 0; y < cur.h; ++y) {
            const uint8_t* row = &raw[std::size_t(y) * (cur.w * 3 + 1)];
            if (row[0] != 2)
                return false;
            for (uint32_t i = 0; i < cur.w * 3; ++i)
                above[i] = uint8_t(above[i] + row[1 + i]);
            std::memcpy(&canvas[((cur.y + y) * std::size_t(out.w) + cur.x) * 3], above.data(), above.size());
        }
        out.frames.push_back(canvas);
        out.delays.push_back(cur.delay);
        return true;
    };
    for (std::size_t i = 8; i + 12 <= d.size();) {
        uint32_t len = u32at(i);
        std::string type = d.substr(i + 4, 4);
        std::string body = d.substr(i + 8, len);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(d.data() + i + 4), 4 + len);
        if (crc != u32at(i + 8 + len)) {
            out.fault = type + " has a bad CRC";
            return out;
        }
        auto at = [&](std::size_t k) { return u32at(i + 8 + k); };
        if (type == "IHDR") {
            out.w = int(at(0));
            out.h = int(at(4));
            canvas.assign(std::size_t(out.w) * out.h * 3, 0);
        } else if (type == "acTL") {
            out.declared = at(0);
        } else if (type == "fcTL" || type == "IEND") {
            if (have && !compose()) {
                out.fault = "a frame does not decode";
                return out;
            }
            have = false;
            if (type == "fcTL") {
                if (at(0) != sequence++) {
                    out.fault = "fcTL out of sequence";
                    return out;
                }
                unsigned num = unsigned(uint8_t(body[20])) << 8 | uint8_t(body[21]);
                unsigned den = unsigned(uint8_t(body[22])) << 8 | uint8_t(body[23]);
                cur = {at(4), at(8), at(12), at(16), 1000.0 * num / den, ""};
                if (cur.x + cur.w > uint32_t(out.w) || cur.y + cur.h > uint32_t(out.h)) {
                    out.fault = "a frame reaches outside the picture";
                    return out;
                }
                have = true;
            }
        } else if (type == "IDAT") {
            cur.data += body;
        } else if (type == "fdAT") {
            if (at(0) != sequence++) {
                out.fault = "fdAT out of sequence";
                return out;
            }
            cur.data += body.substr(4);
        }
        i += 12 + len;
    }
    return out;
}

Image picture(int w, int h, uint32_t fill) { return Image(w, h, 0xFF000000u | fill); }

std::vector<uint8_t> rgb(const Image& img) {
    std::vector<uint8_t> v;
    for (uint32_t p : img.px)
        v.insert(v.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return v;
}

TEST(FramePictures, PreviewDecodesToItsFramesEachShownUntilTheNext) {
    TempDir dir("preview");
    fs::create_directories(dir.path);
    std::string path = (dir.path / "p.png").string();
    Image a = picture(40, 30, 0x203040);
    Image b = a;
    for (int y = 10; y < 14; ++y)
        for (int x = 5; x < 9; ++x)
            b.px[std::size_t(y) * 40 + x] = 0xFFFFFFFFu;   // a lamp lights
    Image c = b;
    c.px[29 * 40 + 39] = 0xFFFF0000u;   // a corner pixel: the rectangle may reach the edge
    {
        AnimatedPng anim(path, 40, 30, 2000);
        anim.add(a, 1000);
        anim.add(b, 1055);
        anim.add(b, 1110);   // nothing changed: b shows on
        anim.add(c, 1165);
        anim.add(a, 9000);   // after a long wait: c shows no longer than 2 s
        EXPECT_FALSE(fs::exists(path)) << "the file looks complete before finish";
        EXPECT_TRUE(partial_beside(path)) << "no temporary file beside " << path;
        anim.finish(1000);
        EXPECT_EQ(anim.frames(), 4u);
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(partial_beside(path));
    Decoded d = decode(slurp(path));
    ASSERT_EQ(d.fault, "");
    EXPECT_EQ(d.w, 40);
    EXPECT_EQ(d.h, 30);
    EXPECT_EQ(d.declared, 4u);
    ASSERT_EQ(d.frames.size(), 4u);
    EXPECT_TRUE(d.frames[0] == rgb(a));
    EXPECT_TRUE(d.frames[1] == rgb(b));
    EXPECT_TRUE(d.frames[2] == rgb(c));
    EXPECT_TRUE(d.frames[3] == rgb(a));
    EXPECT_EQ(d.delays, (std::vector<double>{55, 110, 2000, 1000}));
}

// The preview at half size: each of its pixels the mean of the four it
// stands for, channel by channel, rounded; an odd last row or column left
// out, a picture one pixel across kept at one.
TEST(FramePictures, HalfSizeIsTheMeanOfEachFour) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{6, 4}, Case{7, 5}, Case{1, 6}, Case{5, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Image img(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)   // each pixel its own, every channel apart
                img.px[std::size_t(y) * c.w + x] = 0xFF000000u | uint32_t(40 * x + 3 * y) << 16 |
                                                   uint32_t(200 - 30 * y) << 8 | uint32_t(7 * x * y);
        Image half = panelhost::render::half_size(img);
        ASSERT_EQ(half.w, std::max(c.w / 2, 1));
        ASSERT_EQ(half.h, std::max(c.h / 2, 1));
        for (int y = 0; y < half.h; ++y)
            for (int x = 0; x < half.w; ++x) {
                const int x0 = 2 * x, y0 = 2 * y, x1 = std::min(x0 + 1, c.w - 1), y1 = std::min(y0 + 1, c.h - 1);
                uint32_t want = 0;
                for (int shift : {0, 8, 16, 24}) {
                    unsigned sum = 0;
                    for (auto [px, py] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
                        sum += img.at(px, py) >> shift & 0xFF;
                    want |= uint32_t((sum + 2) / 4) << shift;
                }
                EXPECT_EQ(half.at(x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST(FramePictures, PreviewThatCannotBeWrittenSaysWhere) {
    try {
        AnimatedPng anim("/nonexistent-folder/p.png", 10, 10);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/p.png"), std::string::npos) << e.what();
    }
}

// An abandoned preview (a run that failed) leaves no file behind.
TEST(FramePictures, UnfinishedPreviewLeavesNoFile) {
    TempDir dir("preview-abandoned");
    fs::create_directories(dir.path);
    std::string path = (dir.path / "p.png").string();
    {
        AnimatedPng anim(path, 10, 10);
        anim.add(picture(10, 10, 0x102030), 1000);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(partial_beside(path));
}

}  // namespace

namespace {

// A picture scaled by whole pixels, as the page shows a screen at a whole
// scale: each pixel a block, no pixel mixed with its neighbour.
TEST(Enlarge, EachPixelBecomesABlock) {
    const uint32_t A = 0xFF102030u, B = 0xFFA0B0C0u, C = 0xFF000000u, D = 0xFFFFFFFFu;
    Image two(2, 2);
    two.px = {A, B, C, D};
    Image big = panelhost::render::enlarge(two, 3);
    ASSERT_EQ(std::make_pair(big.w, big.h), std::make_pair(6, 6));
    const uint32_t want[6][6] = {{A, A, A, B, B, B}, {A, A, A, B, B, B}, {A, A, A, B, B, B},
                                 {C, C, C, D, D, D}, {C, C, C, D, D, D}, {C, C, C, D, D, D}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(big.at(x, y), want[y][x]) << x << ", " << y;
    EXPECT_EQ(panelhost::render::enlarge(two, 1).px, two.px);
}

}  // namespace
