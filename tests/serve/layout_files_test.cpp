// What a page fetches once and keeps: the layout's file (what does not
// change while serving) and the module's bitmaps as one file, both named by
// their content. A viewer of the answers is sent a hello without the layout
// and finds the same layout in the file; the pictures' hello stays whole for
// the peers that read it; the bitmaps file holds the module's own art, and a
// file that is not one is refused saying what is wrong with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/core/system.h"
#include "panelhost/serve/driver.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/site.h"
#include "panelhost/web/bitmaps_file.h"
#include "tests/serve/site_bed.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using namespace panelhost::serve;
using json = nlohmann::json;

namespace {

// A web build's light renderer, as far as the server is concerned: two files
// it serves as they are.
struct FakeRenderer {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("layout-files-" + std::to_string(::getpid()));
    FakeRenderer() {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "korvanel-view.js") << "var KorvanelView;";
        std::ofstream(dir / "korvanel-view.wasm") << "wasm";
        ::setenv("PANELHOST_WEB_DIR", dir.c_str(), 1);
    }
    ~FakeRenderer() {
        ::unsetenv("PANELHOST_WEB_DIR");
        std::filesystem::remove_all(dir);
    }
};

// The fake renderer is in place before the site reads the web build.
struct HelloServed : FakeRenderer, site_bed::SiteBed {
    // The hello a viewer opening the socket at `target` is sent.
    json hello(ViewerId v, const std::string& target) {
        site.opened(v, target);
        site.needs_picture(v);
        for (const auto& [id, j] : texts)
            if (id == v && j.value("type", "") == "hello")
                return j;
        return {};
    }
};

}  // namespace

TEST(LayoutFiles, TheAnswersHelloNamesTheLayoutTheirFileHolds) {
    HelloServed s;
    const json pictures = s.hello(1, "/ws");
    const json answers = s.hello(2, "/ws?protocol=2");
    ASSERT_TRUE(answers.contains("layout")) << answers.dump().substr(0, 300);
    for (const char* part : {"gauges", "screens", "vars", "sounds"}) {
        EXPECT_FALSE(answers.contains(part)) << part << " is in the layout's file, not the answers' hello";
        EXPECT_TRUE(pictures.contains(part)) << part << ": the pictures' hello is as it was";
    }
    EXPECT_EQ(pictures["layout"], answers["layout"]);

    Response r = s.site.get(answers["layout"]);
    ASSERT_EQ(r.status, 200) << answers["layout"];
    EXPECT_TRUE(r.immutable) << "named by its content, kept for good";
    EXPECT_EQ(r.body.size(), answers["layout_bytes"].get<std::size_t>());
    const json layout = json::parse(r.body);
    for (const char* part : {"width", "height", "gauges", "screens", "vars", "sounds"})
        EXPECT_EQ(layout[part], pictures[part]) << part;
    EXPECT_LT(answers.dump().size() * 10, pictures.dump().size()) << "the hello without its layout is small";
}

TEST(LayoutFiles, TheBitmapsFileHoldsTheModulesOwnArt) {
    HelloServed s;
    const json answers = s.hello(2, "/ws?protocol=2")["answers"];
    ASSERT_TRUE(answers["renderer"].is_string()) << answers.dump();
    EXPECT_EQ(s.site.get(answers["renderer"]).status, 200);
    Response r = s.site.get(answers["bitmaps_file"]);
    ASSERT_EQ(r.status, 200) << answers["bitmaps_file"];
    EXPECT_TRUE(r.immutable);
    EXPECT_EQ(r.body.size(), answers["bitmaps_bytes"].get<std::size_t>());

    std::string why;
    const auto bitmaps = web::read_bitmaps_file(r.body, why);
    ASSERT_TRUE(why.empty()) << why;
    std::vector<u32> ids;
    using Find = const unsigned char* (*)(u32, u32*);
    auto find = reinterpret_cast<Find>(sys::library_symbol(s.bed.host().module().library, "cockpit_find_bitmap"));
    ASSERT_NE(find, nullptr);
    for (const auto& b : bitmaps) {
        ids.push_back(b.id);
        u32 size = 0;
        const unsigned char* own = find(b.id, &size);
        ASSERT_NE(own, nullptr) << b.id;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data), b.size),
                  std::string(reinterpret_cast<const char*>(own), size))
            << "bitmap " << b.id;
    }
    EXPECT_EQ(json(ids), answers["bitmaps"]) << "every bitmap the hello names, in rising order";
}

TEST(LayoutFiles, AFileThatIsNotABitmapsFileIsRefusedSayingWhy) {
    const unsigned char a[] = {'B', 'M', 1, 2}, b[] = {'B', 'M', 3};
    const std::string good = web::write_bitmaps_file({{0x100, a, 4}, {0x110, b, 3}});
    std::string why;
    ASSERT_EQ(web::read_bitmaps_file(good, why).size(), 2u) << why;
    const std::string backwards = web::write_bitmaps_file({{0x110, b, 3}, {0x100, a, 4}});
    struct Case {
        std::string file;
        const char* said;
    };
    const Case cases[] = {
        {"", "does not begin with KVBM"},
        {"BM" + good.substr(2), "does not begin with KVBM"},
        {good.substr(0, good.size() - 1), "cut short in bitmap 2 of 2"},
        {good.substr(0, 12), "cut short in bitmap 1 of 2"},
        {backwards, "not in rising order at bitmap 2"},
        {good + "x", "1 bytes past its last bitmap"},
    };
    for (const Case& c : cases) {
        why.clear();
        EXPECT_TRUE(web::read_bitmaps_file(c.file, why).empty()) << c.said;
        EXPECT_NE(why.find(c.said), std::string::npos) << "said: " << why << "; expected: " << c.said;
    }
}
