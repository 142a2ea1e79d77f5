#include "panelhost/serve/page.h"

#include <map>

namespace panelhost::serve {

const Asset* find_asset(const std::string& path) {
    // page_assets.inc is written by the build from panelhost/serve/page/.
    static const std::map<std::string, Asset> assets = {
#include "page_assets.inc"
    };
    auto it = assets.find(path);
    return it == assets.end() ? nullptr : &it->second;
}

}  // namespace panelhost::serve
