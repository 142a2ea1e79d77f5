// panelhost site: the cockpit that runs with nothing installed, written into
// a folder: the static site the `web` preset builds (the module, the host's
// core and the renderer in WebAssembly, and the page that plays the demo
// scenarios and the recorded flights), to open from disk or put on any
// static web host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/options.h"

namespace {

namespace fs = std::filesystem;

// The source tree this panelhost was built from, and where its web preset
// leaves the site (CMakePresets.json: build/web, the site in web/site/).
const fs::path SOURCE_ROOT = COCKPIT_SOURCE_ROOT;
const fs::path BUILT_SITE = SOURCE_ROOT / "build" / "web" / "web" / "site";
const char* BUILD_COMMAND = "cmake --preset web && cmake --build --preset web";

// The site's files: the page, its script and style, and the WebAssembly
// module with its loader in one file (a page opened from disk may fetch none).
const std::vector<std::string> SITE_FILES = {"index.html", "site.js", "style.css", "korvanel.js"};

const char* about =
    "usage: panelhost site --out DIR [--from SITE_DIR] [--no-build]\n\n"
    "Writes the cockpit that runs with nothing installed into DIR: index.html,\n"
    "site.js, style.css and korvanel.js (the module, the host and the renderer\n"
    "as WebAssembly). Open DIR/index.html from disk, or put DIR on any static web\n"
    "host: it plays the demo scenarios and the recorded flights, clickable and\n"
    "audible, with no panelhost running. ?gauge=NAME shows one gauge alone (the\n"
    "pilot's guide embeds them so: panelhost guide --site).\n\n"
    "The site is the web preset's build (docs/web.md). When it is not built yet,\n"
    "this builds it first in the source tree, saying so:\n"
    "  cmake --preset web && cmake --build --preset web\n"
    "which needs emscripten (scripts/setup.sh installs it).\n\n";
const char* exit_status =
    "Exit status: 0; 2 for a usage error or no site to copy (not built and\n"
    "not buildable here); 1 when DIR cannot be written.\n";

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool built(const fs::path& site) {
    std::error_code ec;
    for (const std::string& f : SITE_FILES)
        if (!fs::is_regular_file(site / f, ec))
            return false;
    return true;
}

int run_site(int argc, char** argv) {
    std::string out, from;
    bool no_build = false;
    const std::vector<panelhost::Option> list = {
        {"--out", "DIR", "the folder to write into (made if needed); other files in\n"
                         "it are left alone",
         [&](const char* v) { out = v; }},
        {"--from", "SITE_DIR", "copy this built site instead of the web preset's\n"
                               "(default: build/web/web/site in the source tree)",
         [&](const char* v) { from = v; }},
        {"--no-build", nullptr, "never build the site: say how to when it is missing",
         [&](const char*) { no_build = true; }},
    };
    const std::string usage = std::string(about) + panelhost::describe_options(list) + "\n" + exit_status;
    int code = panelhost::parse_options(argc, argv, "site", list, usage, [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost site --help'";
    });
    if (code >= 0)
        return code;
    if (out.empty()) {
        std::fprintf(stderr, "panelhost site: say which folder to write into with --out DIR\n");
        return 2;
    }
    const fs::path site = from.empty() ? BUILT_SITE : fs::path(from);
    if (!built(site)) {
        std::string missing;
        for (const std::string& f : SITE_FILES)
            if (std::error_code ec; !fs::is_regular_file(site / f, ec))
                missing += (missing.empty() ? "" : ", ") + f;
        if (!from.empty()) {
            std::fprintf(stderr, "panelhost site: %s is not a built site (missing %s); give the web preset's "
                                 "output folder web/site, or leave out --from\n",
                         site.string().c_str(), missing.c_str());
            return 2;
        }
        std::error_code ec;
        if (!fs::is_regular_file(SOURCE_ROOT / "CMakePresets.json", ec)) {
            std::fprintf(stderr, "panelhost site: the site is not built (%s: missing %s) and the source tree it "
                                 "builds from is not here (%s); build it where the sources are (%s) and give "
                                 "it with --from SITE_DIR\n",
                         site.string().c_str(), missing.c_str(), SOURCE_ROOT.string().c_str(), BUILD_COMMAND);
            return 2;
        }
        if (no_build) {
            std::fprintf(stderr, "panelhost site: the site is not built (%s: missing %s); build it with: cd %s && "
                                 "%s\n",
                         site.string().c_str(), missing.c_str(), quoted(SOURCE_ROOT.string()).c_str(), BUILD_COMMAND);
            return 2;
        }
        std::fprintf(stderr, "panelhost site: the site is not built yet (%s: missing %s); building it in %s: %s\n",
                     site.string().c_str(), missing.c_str(), SOURCE_ROOT.string().c_str(), BUILD_COMMAND);
        std::fflush(stderr);
        const std::string command = "cd " + quoted(SOURCE_ROOT.string()) + " && " + BUILD_COMMAND;
        if (std::system(command.c_str()) != 0 || !built(site)) {
            std::fprintf(stderr, "panelhost site: the web preset did not build (see above); it needs emscripten "
                                 "(scripts/setup.sh installs it); then: cd %s && %s\n",
                         quoted(SOURCE_ROOT.string()).c_str(), BUILD_COMMAND);
            return 2;
        }
    }

    const fs::path dir = out;
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "panelhost site: %s is a file, not a folder; give a folder to write into with --out DIR\n",
                     out.c_str());
        return 2;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "panelhost site: cannot make the folder %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    // Each file is copied beside its place and then renamed onto it, so a
    // failed copy leaves the folder's earlier site whole; index.html comes
    // last, after the files it loads.
    std::uintmax_t bytes = 0;
    std::vector<std::string> order(SITE_FILES.begin() + 1, SITE_FILES.end());
    order.push_back(SITE_FILES.front());
    for (const std::string& f : order) {
        const fs::path to = dir / f, part = dir / (f + ".part");
        fs::copy_file(site / f, part, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(part, to, ec);
        if (ec) {
            std::fprintf(stderr, "panelhost site: cannot write %s: %s\n", to.string().c_str(), ec.message().c_str());
            fs::remove(part, ec);
            return 1;
        }
        bytes += fs::file_size(to, ec);
    }
    std::printf("panelhost site: %s/index.html (%zu files, %.1f MB, from %s): open it in a browser from disk or put "
                "the folder on any static web host\n",
                dir.string().c_str(), SITE_FILES.size(), double(bytes) / 1e6, site.string().c_str());
    return 0;
}

panelhost::Register reg{"site", "write the cockpit that runs in a browser with nothing installed (a static site)",
                        run_site};

}  // namespace
