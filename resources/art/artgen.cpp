// artgen: draws every bitmap of the module from the list in bitmaps.tsv,
// reduces them to one shared 256-colour palette and writes
//   bmp/XXXX.bmp      each bitmap, 8 bits per pixel, uncompressed
//   bitmaps.bin       all of them back to back, in id order
//   bitmaps_data.cpp  the table the Linux module carries them in
//   bitmaps.rc        the resource script of the Windows DLL
//   marks.json        where each drawing put its marks
// The output depends only on this code, the list and the fonts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "resources/art/art.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    unsigned id;
    int w, h;
    std::string gauge, use, what;
};

std::map<unsigned, Entry> entries;
std::map<unsigned, std::unique_ptr<art::Art>> done;

[[noreturn]] void fail(const std::string& msg) {
    std::fprintf(stderr, "artgen: %s\n", msg.c_str());
    std::exit(1);
}

void read_list(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        fail("cannot read the bitmap list " + path);
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        if (line.empty() || line[0] == '#' || line.rfind("gauge", 0) == 0)
            continue;
        std::istringstream s(line);
        Entry e;
        std::string id;
        if (!(s >> id >> e.w >> e.h >> e.gauge >> e.use))
            fail(path + ":" + std::to_string(no) + ": expected 'id w h gauge use what'");
        std::getline(s, e.what);
        e.id = static_cast<unsigned>(std::stoul(id, nullptr, 16));
        if (entries.count(e.id))
            fail(path + ":" + std::to_string(no) + ": bitmap " + id + " is listed twice");
        entries[e.id] = e;
    }
}

}  // namespace

namespace art {
const Art& finished(unsigned id) {
    auto it = done.find(id);
    if (it != done.end())
        return *it->second;
    auto e = entries.find(id);
    auto j = jobs().find(id);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", id);
    if (e == entries.end())
        fail(std::string("bitmap ") + hex + " is drawn but not in the list");
    if (j == jobs().end())
        fail(std::string("bitmap ") + hex + " (" + e->second.what + ") has no drawing");
    auto a = std::make_unique<Art>(e->second.w, e->second.h, j->second.matte);
    j->second.draw(*a);
    cairo_surface_flush(a->surface);
    return *(done[id] = std::move(a));
}
}  // namespace art

namespace {

using Rgb8 = std::array<uint8_t, 3>;

// The palette: the key colour first, then the cockpit's named colours, then
// shades found by splitting the colour space of everything drawn (median
// cut), so that antialiased edges keep their softness.
std::vector<Rgb8> base_palette() {
    using namespace art::col;
    std::vector<art::Rgb> named = {key,      screen,    white,    grey_text,  cyan,       green,      magenta,
                                   amber,    yellow,    red,      sky,        ground,     tape,       panel,
                                   panel_dark, panel_light, black_knob, knob_edge, metal,  lettering,  lit,
                                   lamp_off, amber_lit, amber_dim, green_lit, green_dim, red_lit,    red_dim,
                                   lcd_bg,   lcd_text,  string_bg};
    std::vector<Rgb8> p;
    for (auto c : named)
        p.push_back({uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    return p;
}

struct Box {
    std::vector<std::pair<uint32_t, uint32_t>> colours;   // rgb, count
};

std::vector<Rgb8> median_cut(std::vector<std::pair<uint32_t, uint32_t>> colours, std::size_t n) {
    std::vector<Box> boxes(1);
    boxes[0].colours = std::move(colours);
    auto chan = [](uint32_t c, int k) { return int((c >> (16 - 8 * k)) & 0xff); };
    while (boxes.size() < n) {
        // Split the box with the widest channel range weighted by its pixels.
        double best = -1;
        std::size_t bi = 0;
        int bk = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].colours.size() < 2)
                continue;
            uint64_t total = 0;
            for (auto& c : boxes[i].colours)
                total += c.second;
            for (int k = 0; k < 3; ++k) {
                int lo = 255, hi = 0;
                for (auto& c : boxes[i].colours) {
                    lo = std::min(lo, chan(c.first, k));
                    hi = std::max(hi, chan(c.first, k));
                }
                double score = double(hi - lo) * std::sqrt(double(total));
                if (score > best) {
                    best = score;
                    bi = i;
                    bk = k;
                }
            }
        }
        if (best <= 0)
            break;
        auto& cs = boxes[bi].colours;
        std::sort(cs.begin(), cs.end(), [&](auto& a, auto& b) {
            int ca = chan(a.first, bk), cb = chan(b.first, bk);
            return ca != cb ? ca < cb : a.first < b.first;
        });
        uint64_t total = 0, run = 0;
        for (auto& c : cs)
            total += c.second;
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < cs.size(); ++i) {
            run += cs[i].second;
            cut = i + 1;
            if (run * 2 >= total)
                break;
        }
        Box other;
        other.colours.assign(cs.begin() + long(cut), cs.end());
        cs.resize(cut);
        boxes.push_back(std::move(other));
    }
    std::vector<Rgb8> out;
    for (auto& b : boxes) {
        double s[3] = {0, 0, 0}, t = 0;
        for (auto& c : b.colours) {
            for (int k = 0; k < 3; ++k)
                s[k] += chan(c.first, k) * double(c.second);
            t += c.second;
        }
        if (t > 0)
            out.push_back({uint8_t(std::lround(s[0] / t)), uint8_t(std::lround(s[1] / t)),
                           uint8_t(std::lround(s[2] / t))});
    }
    return out;
}

// A finished canvas as RGB with the key marked: uncovered or mostly
// uncovered pixels are transparent, the rest are blended over the matte.
struct Flat {
    int w, h;
    std::vector<uint32_t> rgb;   // 0xRRGGBB, or 0xFF000000 for the key
};

constexpr uint32_t KEY = 0xFF000000u;

Flat flatten(const art::Art& a) {
    Flat f{a.w, a.h, {}};
    f.rgb.resize(std::size_t(a.w) * a.h);
    const unsigned char* data = cairo_image_surface_get_data(a.surface);
    int stride = cairo_image_surface_get_stride(a.surface);
    for (int y = 0; y < a.h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < a.w; ++x) {
            uint32_t p = row[x];
            unsigned al = p >> 24;
            if (al < 110) {
                f.rgb[std::size_t(y) * a.w + x] = KEY;
                continue;
            }
            double inv = (255 - al) / 255.0;
            unsigned r = std::min(255u, unsigned(std::lround(((p >> 16) & 0xff) + inv * a.matte.r)));
            unsigned g = std::min(255u, unsigned(std::lround(((p >> 8) & 0xff) + inv * a.matte.g)));
            unsigned b = std::min(255u, unsigned(std::lround((p & 0xff) + inv * a.matte.b)));
            f.rgb[std::size_t(y) * a.w + x] = (r << 16) | (g << 8) | b;
        }
    }
    return f;
}

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xff);
    v.push_back((x >> 8) & 0xff);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

std::vector<uint8_t> bmp(const Flat& f, const std::vector<uint8_t>& index, const std::vector<Rgb8>& pal) {
    uint32_t row = (uint32_t(f.w) + 3) & ~3u;
    uint32_t pixels = row * uint32_t(f.h);
    uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> v;
    v.reserve(offset + pixels);
    v.push_back('B');
    v.push_back('M');
    put32(v, offset + pixels);
    put32(v, 0);
    put32(v, offset);
    put32(v, 40);
    put32(v, uint32_t(f.w));
    put32(v, uint32_t(f.h));   // positive: rows bottom-up
    put16(v, 1);
    put16(v, 8);
    put32(v, 0);   // BI_RGB: uncompressed
    put32(v, pixels);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, 256);
    put32(v, 256);
    for (std::size_t i = 0; i < 256; ++i) {
        Rgb8 c = i < pal.size() ? pal[i] : Rgb8{0, 0, 0};
        v.push_back(c[2]);
        v.push_back(c[1]);
        v.push_back(c[0]);
        v.push_back(0);
    }
    for (int y = f.h - 1; y >= 0; --y) {
        for (int x = 0; x < f.w; ++x)
            v.push_back(index[std::size_t(y) * f.w + x]);
        for (uint32_t p = uint32_t(f.w); p < row; ++p)
            v.push_back(0);
    }
    return v;
}

void write_file(const fs::path& p, const std::string& s) {
    std::ofstream o(p, std::ios::binary);
    o << s;
    if (!o)
        fail("cannot write " + p.string());
}

void write_file(const fs::path& p, const std::vector<uint8_t>& v) {
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    if (!o)
        fail("cannot write " + p.string());
}

std::string hex(unsigned id) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", id);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    std::string list, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--list" && i + 1 < argc)
            list = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--help" || a == "-h") {
            std::printf("usage: artgen --list bitmaps.tsv --out DIR\n\n"
                        "Draws every bitmap of the list into DIR (bmp/, bitmaps.bin, bitmaps_data.cpp,\n"
                        "bitmaps.rc, marks.json).\n");
            return 0;
        } else {
            fail("unexpected argument '" + a + "' (usage: artgen --list bitmaps.tsv --out DIR)");
        }
    }
    if (list.empty() || out.empty())
        fail("usage: artgen --list bitmaps.tsv --out DIR");
    read_list(list);
    art::register_attitude();
    art::register_navigation();
    art::register_engine();
    art::register_panels();
    for (auto& [id, job] : art::jobs())
        if (!entries.count(id))
            fail("bitmap " + hex(id) + " has a drawing but is not in " + list);

    std::map<unsigned, Flat> flats;
    for (auto& [id, e] : entries)
        flats[id] = flatten(art::finished(id));

    // One palette for all.
    std::vector<Rgb8> pal = base_palette();
    std::map<uint32_t, uint8_t> exact;
    for (std::size_t i = 0; i < pal.size(); ++i)
        exact[(uint32_t(pal[i][0]) << 16) | (pal[i][1] << 8) | pal[i][2]] = uint8_t(i);
    std::unordered_map<uint32_t, uint32_t> hist;
    for (auto& [id, f] : flats)
        for (uint32_t c : f.rgb)
            if (c != KEY && !exact.count(c))
                ++hist[c];
    std::vector<std::pair<uint32_t, uint32_t>> colours(hist.begin(), hist.end());
    std::sort(colours.begin(), colours.end());
    for (auto& c : median_cut(std::move(colours), 256 - pal.size()))
        pal.push_back(c);

    std::unordered_map<uint32_t, uint8_t> nearest;
    auto index_of = [&](uint32_t c) -> uint8_t {
        if (c == KEY)
            return 0;
        auto it = nearest.find(c);
        if (it != nearest.end())
            return it->second;
        int r = int(c >> 16) & 0xff, g = int(c >> 8) & 0xff, b = int(c) & 0xff;
        long best = -1;
        uint8_t bi = 1;
        for (std::size_t i = 1; i < pal.size(); ++i) {
            long dr = r - pal[i][0], dg = g - pal[i][1], db = b - pal[i][2];
            long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (best < 0 || d < best) {
                best = d;
                bi = uint8_t(i);
            }
        }
        return nearest[c] = bi;
    };

    fs::create_directories(fs::path(out) / "bmp");
    std::vector<uint8_t> blob;
    std::ostringstream table, rc, marks;
    rc << "// Generated by artgen: the module's bitmaps as resources of the DLL.\n";
    marks << "{\n";
    bool first = true;
    for (auto& [id, f] : flats) {
        std::vector<uint8_t> idx(f.rgb.size());
        for (std::size_t i = 0; i < idx.size(); ++i)
            idx[i] = index_of(f.rgb[i]);
        std::vector<uint8_t> file = bmp(f, idx, pal);
        char name[32];
        std::snprintf(name, sizeof name, "%04x.bmp", id);
        fs::path p = fs::absolute(fs::path(out) / "bmp" / name);
        write_file(p, file);
        while (blob.size() % 4)
            blob.push_back(0);
        table << "    {" << hex(id) << ", " << blob.size() << ", " << file.size() << "},\n";
        blob.insert(blob.end(), file.begin(), file.end());
        rc << id << " BITMAP \"" << p.generic_string() << "\"\n";
        marks << (first ? "" : ",\n") << "  \"" << hex(id) << "\": {";
        first = false;
        const auto& a = art::finished(id);
        for (std::size_t i = 0; i < a.marks.size(); ++i) {
            char m[160];
            std::snprintf(m, sizeof m, "%s\"%s\": [%.3f, %.3f]", i ? ", " : "", a.marks[i].first.c_str(),
                          a.marks[i].second.x, a.marks[i].second.y);
            marks << m;
        }
        marks << "}";
    }
    marks << "\n}\n";
    fs::path bin = fs::absolute(fs::path(out) / "bitmaps.bin");
    write_file(bin, blob);
    write_file(fs::path(out) / "bitmaps.rc", rc.str());
    write_file(fs::path(out) / "marks.json", marks.str());

    std::ostringstream cpp;
    cpp << "// Generated by artgen: the module's bitmaps, carried inside the library\n"
           "// (the Linux stand-in for the DLL's resource section).\n"
           "#include \"module/bitmaps.h\"\n\n"
           "#if defined(__wasm__)\n"
           "// WebAssembly's assembler: a data section named without flags, the symbol sized.\n"
           "__asm__(\".section .rodata.cockpit_bitmaps,\\\"\\\",@\\n\"\n"
           "        \".p2align 4\\n\"\n"
           "        \".globl cockpit_bitmap_blob\\n\"\n"
           "        \".hidden cockpit_bitmap_blob\\n\"\n"
           "        \"cockpit_bitmap_blob:\\n\"\n"
           "        \".incbin \\\""
        << bin.generic_string()
        << "\\\"\\n\"\n"
           "        \".size cockpit_bitmap_blob, "
        << blob.size()
        << "\\n\");\n"
           "#else\n"
           "__asm__(\".section .rodata.cockpit_bitmaps,\\\"a\\\"\\n\"\n"
           "        \".balign 16\\n\"\n"
           "        \".globl cockpit_bitmap_blob\\n\"\n"
           "        \".hidden cockpit_bitmap_blob\\n\"\n"
           "        \"cockpit_bitmap_blob:\\n\"\n"
           "        \".incbin \\\""
        << bin.generic_string()
        << "\\\"\\n\"\n"
           "        \".previous\\n\");\n"
           "#endif\n\n"
           "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char cockpit_bitmap_blob[];\n\n"
           "namespace {\n\n"
           "struct BitmapEntry {\n    u32 id;\n    u32 offset;\n    u32 size;\n};\n\n"
           "const BitmapEntry bitmap_table[] = {\n"
        << table.str()
        << "};\n\n"
           "const u32 bitmap_ids[] = {\n";
    for (auto& [id, f] : flats)
        cpp << "    " << hex(id) << ",\n";
    cpp << "};\n\n"
           "}  // namespace\n\n"
           "extern \"C\" const unsigned char* cockpit_find_bitmap(u32 id, u32* size) {\n"
           "    u32 lo = 0, hi = sizeof bitmap_table / sizeof bitmap_table[0];\n"
           "    while (lo < hi) {\n"
           "        u32 mid = (lo + hi) / 2;\n"
           "        if (bitmap_table[mid].id < id)\n"
           "            lo = mid + 1;\n"
           "        else\n"
           "            hi = mid;\n"
           "    }\n"
           "    if (lo == sizeof bitmap_table / sizeof bitmap_table[0] || bitmap_table[lo].id != id)\n"
           "        return nullptr;\n"
           "    if (size != nullptr)\n"
           "        *size = bitmap_table[lo].size;\n"
           "    return cockpit_bitmap_blob + bitmap_table[lo].offset;\n"
           "}\n\n"
           "extern \"C\" const u32* cockpit_bitmap_ids(u32* count) {\n"
           "    *count = sizeof bitmap_ids / sizeof bitmap_ids[0];\n"
           "    return bitmap_ids;\n"
           "}\n";
    write_file(fs::path(out) / "bitmaps_data.cpp", cpp.str());
    std::printf("artgen: %zu bitmaps, %zu bytes, palette of %zu colours, in %s\n", flats.size(), blob.size(),
                pal.size(), out.c_str());
    return 0;
}
