// panelhost vars: the simulator variables the module reads.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "panelhost/commands.h"
#include "panelhost/core/catalogue.h"

namespace {

const char* usage =
    "usage: panelhost vars [--json]\n\n"
    "Lists every simulator variable the module reads: id, how the value is\n"
    "carried (number: an f64; bits: an integer in the low 32 bits, for bit sets\n"
    "and BCD words; text: a host text whose handle is the low 32 bits), name and\n"
    "unit. Scenarios set variables by these ids; any other id may be set too and\n"
    "every variable reads 0 until set.\n\n"
    "  --json  one JSON document instead of a table\n";

int run_vars(int argc, char** argv) {
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "panelhost vars: unexpected argument '%s'\n\n%s", argv[i], usage);
            return 2;
        }
    }
    const auto& all = panelhost::catalogue();
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& v : all)
            list.push_back({{"id", panelhost::var_id_string(v.id)},
                            {"name", v.name},
                            {"unit", v.unit},
                            {"carry", panelhost::carry_name(v.carry)}});
        std::cout << nlohmann::ordered_json{{"vars", list}}.dump(1) << "\n";
        return 0;
    }
    std::printf("%-6s %-6s %-44s %s\n", "id", "carry", "name", "unit");
    for (const auto& v : all)
        std::printf("%-6s %-6s %-44s %s\n", panelhost::var_id_string(v.id).c_str(), panelhost::carry_name(v.carry),
                    v.name, v.unit);
    return 0;
}

panelhost::Register reg{"vars", "list the simulator variables the module reads", run_vars};

}  // namespace
