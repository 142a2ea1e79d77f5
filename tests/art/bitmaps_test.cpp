// The module's bitmaps against the list of every id and size: the module
// carries exactly the listed bitmaps at their sizes, 8 bits per pixel and
// uncompressed, with one palette; every bitmap an element names exists at
// its size, with its icon frames and its moving picture's window; and for
// the gauges whose chains are complete, no listed bitmap is left unused.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "panelhost/render/render.h"
#include "tests/testbed/testbed.h"

namespace {

struct Listed {
    u32 id;
    int w, h;
    std::string gauge, use, what;
    // The gauge that owns the bitmap, or one that shares it: "(also EHSI)".
    bool serves(const std::string& g) const { return g == gauge || what.find("(also " + g + ")") != std::string::npos; }
};

struct List {
    std::map<u32, Listed> bitmaps;
    std::map<std::string, std::size_t> elements;   // each gauge's tabled element count
};

List read_list() {
    List l;
    std::ifstream in(std::string(COCKPIT_SOURCE_DIR) + "/resources/art/bitmaps.tsv");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string first;
        s >> first;
        if (first == "gauge") {
            std::string name;
            std::size_t n;
            s >> name >> n;
            l.elements[name] = n;
            continue;
        }
        Listed b;
        b.id = static_cast<u32>(std::stoul(first, nullptr, 16));
        s >> b.w >> b.h >> b.gauge >> b.use;
        std::getline(s, b.what);
        l.bitmaps[b.id] = b;
    }
    return l;
}

std::string hex(u32 id) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", id);
    return b;
}

TEST(Bitmaps, ListHoldsEveryBitmapOnce) {
    List l = read_list();
    std::map<std::string, int> uses;
    for (auto& [id, b] : l.bitmaps)
        ++uses[b.use];
    EXPECT_EQ(l.bitmaps.size(), 251u);
    EXPECT_EQ(uses["named"], 189);
    EXPECT_EQ(uses["frame"] + uses["window"], 62);
    EXPECT_EQ(l.elements.size(), 26u);
}

TEST(Bitmaps, ModuleCarriesExactlyTheListAtItsSizes) {
    List l = read_list();
    testbed::TestBed bed({"GPWS"});
    panelhost::render::Bitmaps bitmaps(bed.host().module());
    std::vector<u32> ids = bitmaps.ids();
    std::set<u32> carried(ids.begin(), ids.end());
    for (auto& [id, b] : l.bitmaps) {
        const auto* m = bitmaps.find(id);
        ASSERT_NE(m, nullptr) << hex(id) << " is listed but the module does not carry it";
        EXPECT_EQ(m->w, b.w) << hex(id);
        EXPECT_EQ(m->h, b.h) << hex(id);
        carried.erase(id);
    }
    for (u32 id : carried)
        ADD_FAILURE() << "the module carries " << hex(id) << ", which is not listed";
}

TEST(Bitmaps, EveryFileIsEightBitUncompressedWithTheOnePalette) {
    namespace fs = std::filesystem;
    std::string first_palette;
    int files = 0;
    for (auto& entry : fs::directory_iterator(std::string(COCKPIT_ART_DIR) + "/bmp")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(data.size(), 54u + 1024u) << entry.path();
        auto u16 = [&](std::size_t at) { return unsigned(uint8_t(data[at])) | unsigned(uint8_t(data[at + 1])) << 8; };
        EXPECT_EQ(data.substr(0, 2), "BM") << entry.path();
        EXPECT_EQ(u16(28), 8u) << entry.path() << ": bits per pixel";
        EXPECT_EQ(u16(30) | u16(32) << 16, 0u) << entry.path() << ": compression";
        std::string palette = data.substr(54, 1024);
        if (first_palette.empty())
            first_palette = palette;
        EXPECT_EQ(palette, first_palette) << entry.path() << " has a palette of its own";
        ++files;
    }
    EXPECT_EQ(files, 251);
}

// What each element of the module's chains names, checked against the list.
TEST(Bitmaps, ElementsNameListedBitmapsWithTheirFramesAndWindows) {
    List l = read_list();
    testbed::TestBed bed;
    panelhost::render::Bitmaps bitmaps(bed.host().module());
    std::set<u32> referenced;
    std::set<std::string> complete;
    for (GaugeHeader* g : bed.host().gauges()) {
        auto chain = panelhost::Host::chain(g);
        if (chain.size() == l.elements[g->name])
            complete.insert(g->name);
        for (std::size_t n = 0; n < chain.size(); ++n) {
            ElementHeader* e = chain[n];
            std::string where = std::string(g->name) + " element " + std::to_string(n);
            if (e->kind == ELEMENT_STRING) {
                // All ones: what the panel system reads as a string's "no bitmap".
                EXPECT_EQ(e->bitmap, 0xFFFFFFFFu) << where;
                continue;
            }
            auto it = l.bitmaps.find(e->bitmap);
            ASSERT_NE(it, l.bitmaps.end()) << where << " names " << hex(e->bitmap) << ", which is not listed";
            EXPECT_EQ(it->second.use, "named") << where << " names " << hex(e->bitmap);
            EXPECT_TRUE(it->second.serves(g->name))
                << where << " names " << hex(e->bitmap) << ", which is listed for " << it->second.gauge;
            referenced.insert(e->bitmap);
            const auto* b = bitmaps.find(e->bitmap);
            ASSERT_NE(b, nullptr) << where;
            if (n == 0) {
                EXPECT_EQ(u32(b->w), g->size) << g->name << ": the header's size is the root bitmap's width";
            }
            u32 extra = 0;
            std::string use;
            if (e->kind == ELEMENT_ICON) {
                extra = as<IconElement>(e)->frames > 0 ? as<IconElement>(e)->frames - 1 : 0;
                use = "frame";
            } else if (e->kind == ELEMENT_MOVING || e->kind == ELEMENT_SPRITE) {
                extra = 1;
                use = "window";
            }
            for (u32 k = 1; k <= extra; ++k) {
                auto f = l.bitmaps.find(e->bitmap + k);
                ASSERT_NE(f, l.bitmaps.end()) << where << ": " << use << " " << hex(e->bitmap + k) << " is missing";
                EXPECT_EQ(f->second.use, use) << where << ": " << hex(e->bitmap + k);
                if (use == "frame") {
                    EXPECT_EQ(f->second.w, b->w) << where << ": frames share one size";
                    EXPECT_EQ(f->second.h, b->h) << where << ": frames share one size";
                }
                referenced.insert(e->bitmap + k);
            }
        }
    }
    // A listed bitmap of a gauge whose chain is complete must be used by it.
    for (auto& [id, b] : l.bitmaps)
        if (complete.count(b.gauge)) {
            EXPECT_TRUE(referenced.count(id)) << hex(id) << " (" << b.gauge << ", " << b.use
                                              << ") is listed but no element uses it";
        }
    for (const char* g : {"EADI", "SATT", "WCOMP", "GPWS", "EHSI", "ND", "GPS", "EFIS3"})
        EXPECT_TRUE(complete.count(g)) << g << "'s chain has landed: it must hold its listed element count";
}

TEST(Bitmaps, GeneratorIsReproducible) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("artgen-" + std::to_string(::getpid()));
    std::string cmd = std::string(ARTGEN_PATH) + " --list " + COCKPIT_SOURCE_DIR + "/resources/art/bitmaps.tsv --out " +
                      out.string() + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(slurp(out / "bitmaps.bin") == slurp(fs::path(COCKPIT_ART_DIR) / "bitmaps.bin"))
        << "a second run of the generator drew different bytes";
    EXPECT_EQ(slurp(out / "marks.json"), slurp(fs::path(COCKPIT_ART_DIR) / "marks.json"));
    fs::remove_all(out);
}

// The reader refuses what is not an 8-bit uncompressed BMP, saying why.
TEST(Bitmaps, ReaderRefusesOtherFiles) {
    std::ifstream in(std::string(COCKPIT_ART_DIR) + "/bmp/1450.bmp", std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 1100u);
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
        const char* says;
    } cases[] = {
        {"not a bmp", [](std::string& s) { s[0] = 'X'; }, "not a BMP"},
        {"24 bits", [](std::string& s) { s[28] = 24; }, "8 bits per pixel"},
        {"run-length", [](std::string& s) { s[30] = 1; }, "uncompressed"},
        {"cut short", [](std::string& s) { s.resize(s.size() - 100); }, "cut short"},
        {"zero width", [](std::string& s) { s[18] = s[19] = s[20] = s[21] = 0; }, "implausible size"},
    };
    auto decoded = panelhost::render::decode_bmp(0x1450, reinterpret_cast<const unsigned char*>(good.data()),
                                                 good.size());
    EXPECT_EQ(decoded.w, 26);
    EXPECT_EQ(decoded.h, 52);
    for (auto& c : cases) {
        std::string bad = good;
        c.spoil(bad);
        try {
            panelhost::render::decode_bmp(0x1450, reinterpret_cast<const unsigned char*>(bad.data()), bad.size());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("0x1450"), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

}  // namespace
