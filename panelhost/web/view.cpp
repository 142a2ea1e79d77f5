// The light renderer's bitmaps: the page's viewer of a live server
// (korvanel-view.js) carries the gauges' code and the renderer but not the
// module's art; the page fetches the server's bitmaps file once (kept by the
// browser for good under its content's hash) and hands it over here before
// kv_open. The module's lookup then answers from it, as the library's own
// cockpit_find_bitmap answers from the art linked into it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "module/bitmaps.h"
#include "panelhost/web/bitmaps_file.h"

#define KV_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

std::string file;                              // the bitmaps file as the page handed it
std::vector<panelhost::web::BitmapEntry> bitmaps;
std::vector<u32> ids;
std::string why;                               // what was wrong with the file, if anything

}  // namespace

extern "C" const unsigned char* cockpit_find_bitmap(u32 id, u32* size) {
    auto it = std::lower_bound(bitmaps.begin(), bitmaps.end(), id,
                               [](const panelhost::web::BitmapEntry& b, u32 v) { return b.id < v; });
    if (it == bitmaps.end() || it->id != id)
        return nullptr;
    if (size != nullptr)
        *size = it->size;
    return it->data;
}

extern "C" const u32* cockpit_bitmap_ids(u32* count) {
    *count = u32(ids.size());
    return ids.data();
}

// The server's bitmaps file (`size` bytes at `data`): 1 taken, 0 refused with
// kv_bitmaps_message() saying why. Taken before kv_open.
KV_EXPORT int kv_bitmaps(const unsigned char* data, unsigned size) {
    file.assign(reinterpret_cast<const char*>(data), size);
    why.clear();
    bitmaps = panelhost::web::read_bitmaps_file(file, why);
    ids.clear();
    for (const auto& b : bitmaps)
        ids.push_back(b.id);
    // The module looks for its call-outs under the simulator's folder: the
    // viewer plays none (the page plays the server's), but the folder is there.
    std::error_code ec;
    std::filesystem::create_directories("/sim/gauges/KORVANEL", ec);
    return why.empty() ? 1 : 0;
}

KV_EXPORT const char* kv_bitmaps_message() { return why.c_str(); }
