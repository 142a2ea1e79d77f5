#include "panelhost/core/options.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "panelhost/core/system.h"

namespace panelhost {

Option module_option(std::string& module) {
    return {"--module", "PATH", "the module library (default: the one built beside panelhost)",
            [&module](const char* v) { module = v; }};
}

Option sim_root_option(std::string& sim_root) {
    return {"--sim-root", "DIR",
            "the simulator's working folder, where the module finds gauges\\KORVANEL\\*.wav\n"
            "                  (default: the folder the build produces)",
            [&sim_root](const char* v) { sim_root = v; }};
}

std::string use_sim_root(const std::string& command, const std::string& sim_root) {
    // The module finds its call-outs under the simulator's folder; a run in a
    // folder that is not there would be silent without saying why.
    std::error_code ec;
    if (!std::filesystem::is_directory(sim_root, ec))
        return sim_root + ": no such folder; --sim-root names the simulator's working folder, "
                          "the one that holds gauges/KORVANEL/";
    if (!std::filesystem::is_directory(std::filesystem::path(sim_root) / "gauges" / "KORVANEL", ec))
        std::fprintf(stderr, "panelhost %s: warning: %s holds no gauges/KORVANEL/ folder; the module will "
                             "find no call-outs\n", command.c_str(), sim_root.c_str());
    sys::set_sim_root(sim_root);
    return "";
}

std::string describe_options(const std::vector<Option>& options) {
    std::string u;
    for (const auto& o : options) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        char line[1024];
        std::snprintf(line, sizeof line, "  %-15s %s\n", left.c_str(), o.help);
        u += line;
    }
    return u + "  --help          this text\n";
}

int parse_options(int argc, char** argv, const std::string& command, const std::vector<Option>& options,
                  const std::string& usage, const std::function<std::string(const char* arg)>& positional) {
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "panelhost %s: %s\n", command.c_str(), message.c_str());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(usage.c_str(), stdout);
            return 0;
        }
        const Option* match = nullptr;
        for (const auto& o : options)
            if (std::strcmp(a, o.name) == 0)
                match = &o;
        if (match != nullptr) {
            if (match->value != nullptr && i + 1 >= argc)
                return fail(std::string(a) + " needs a value (" + match->value + "); see 'panelhost " + command +
                            " --help'");
            match->set(match->value != nullptr ? argv[++i] : nullptr);
        } else if (a[0] == '-' && a[1] != '\0') {
            return fail(std::string("unknown option '") + a + "'; see 'panelhost " + command + " --help'");
        } else if (std::string error = positional(a); !error.empty()) {
            return fail(error);
        }
    }
    return -1;
}

std::function<std::string(const char* arg)> one_scenario(std::string& scenario) {
    return [&scenario](const char* a) -> std::string {
        if (!scenario.empty())
            return std::string("one scenario at a time; '") + a + "' is a second one";
        scenario = a;
        return "";
    };
}

}  // namespace panelhost
