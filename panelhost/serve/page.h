// The live page's files, carried inside panelhost: plain HTML, JavaScript and
// CSS with no build step. A request finds one by its exact path or nothing.
#pragma once

#include <string>

namespace panelhost::serve {

struct Asset {
    const char* type;
    std::string body;
    bool cache;
};

// "/", "/app.js", "/style.css"; null for any other path.
const Asset* find_asset(const std::string& path);

}  // namespace panelhost::serve
