#include "panelhost/core/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

Option fpu_precision_option() {
    return {"--fpu-precision", "BITS",
            "24, 53 or 64: the x87 precision control set before the module is loaded and\n"
            "held for every call into it, as the simulator's Direct3D sets 24 (Windows\n"
            "starts programs at 53, wine at 64). Default: the process's own. The Windows\n"
            "hosts only; the Linux host takes it and it changes nothing there",
            [](const char* v) { sys::set_fpu_precision(std::atoi(v)); },
            [](const char* v) -> std::string {
                std::string bits = v;
                return bits == "24" || bits == "53" || bits == "64"
                           ? ""
                           : "--fpu-precision takes 24, 53 or 64 (bits of the x87 precision control), not '" +
                                 bits + "'";
            }};
}

bool whole_number(const std::string& text, unsigned long long low, unsigned long long high,
                  unsigned long long& out) {
    // Digits only: strtoull would take a sign, spaces and wrap "-1" round.
    if (text.empty() || text.size() > 20)
        return false;
    unsigned long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        unsigned d = unsigned(c - '0');
        if (n > (~0ull - d) / 10)
            return false;
        n = n * 10 + d;
    }
    if (n < low || n > high)
        return false;
    out = n;
    return true;
}

Option number_option(const char* name, const char* value, const char* help, const char* what,
                     unsigned long long low, unsigned long long high, unsigned long long& target) {
    std::string refusal = std::string(name) + " takes " + what + " from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not '";
    return {name, value, help,
            [&target, low, high](const char* v) { whole_number(v, low, high, target); },
            [refusal, low, high](const char* v) -> std::string {
                unsigned long long n = 0;
                return whole_number(v, low, high, n) ? "" : refusal + v + "'";
            }};
}

Option input_option(std::string& input) {
    return {"--input", "udp:PORT",
            "take a switch interface's lines over UDP (udp:ADDRESS:PORT beyond this\n"
            "                  machine, with --input-from; port 0: any free one, printed at start):\n"
            "                  'set 0x3d 250', 'click AP1 3', 'press AP1 3', 'release', ...;\n"
            "                  errors are answered to the sender (docs/hardware-input.md)",
            [&input](const char* v) { input = v; }};
}

Option input_from_option(std::vector<std::string>& senders) {
    return {"--input-from", "ADDR",
            "with --input: take lines only from this sender's IPv4 address (repeatable;\n"
            "                  needed when --input listens beyond this machine); others are\n"
            "                  counted and logged once, not answered",
            [&senders](const char* v) { senders.push_back(v); }};
}

Option jsbsim_option(std::string& program) {
    return {"--jsbsim", "PATH",
            "with --flight SCRIPT: the JSBSim program (default: $JSBSIM, /usr/games/JSBSim,\n"
            "/usr/local/games/JSBSim)",
            [&program](const char* v) { program = v; }};
}

Option flight_root_option(std::string& root) {
    return {"--flight-root", "DIR", "with --flight SCRIPT: the folder holding aircraft/\n(default: the source's resources/)",
            [&root](const char* v) { root = v; }};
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
    // One column for the help texts, wide enough for the longest option
    // with its value; each further line of a help text starts in it too.
    auto left_of = [](const Option& o) { return std::string(o.name) + (o.value ? std::string(" ") + o.value : ""); };
    std::size_t width = std::string("--help").size();
    for (const auto& o : options)
        width = std::max(width, left_of(o).size());
    const std::string indent(2 + width + 2, ' ');
    std::string u;
    auto row = [&](const std::string& left, const std::string& help) {
        u += "  " + left + std::string(width - left.size() + 2, ' ');
        std::size_t at = 0;
        for (bool first = true; at <= help.size(); first = false) {
            std::size_t end = help.find('\n', at);
            if (end == std::string::npos)
                end = help.size();
            std::size_t text = help.find_first_not_of(' ', at);
            if (text == std::string::npos || text > end)
                text = end;
            u += (first ? "" : indent) + help.substr(text, end - text) + "\n";
            at = end + 1;
        }
    };
    for (const auto& o : options)
        row(left_of(o), o.help);
    row("--help", "this text");
    return u;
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
            const char* value = match->value != nullptr ? argv[++i] : nullptr;
            if (match->check)
                if (std::string error = match->check(value); !error.empty())
                    return fail(error);
            match->set(value);
        } else if (a[0] == '-' && a[1] != '\0') {
            return fail(std::string("unknown option '") + a + "'; see 'panelhost " + command + " --help'");
        } else if (std::string error = positional(a); !error.empty()) {
            return fail(error);
        }
    }
    return -1;
}

std::string gauge_names(const std::string& option, const std::string& text, std::vector<std::string>& names) {
    names.clear();
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t comma = std::min(text.find(',', at), text.size());
        if (comma == at)
            return option + " takes gauge names separated by commas, as 'panelhost gauges' lists them";
        names.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return "";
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
