// panelhost vars: the simulator variables the module reads.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/catalogue.h"
#include "panelhost/core/options.h"

namespace {

int run_vars(int argc, char** argv) {
    bool json = false;
    const std::vector<panelhost::Option> list = {
        {"--json", nullptr, "one JSON document instead of a table", [&](const char*) { json = true; }},
    };
    const std::string usage =
        "usage: panelhost vars [--json]\n\n"
        "Lists every simulator variable the module reads: id, how the value is\n"
        "carried (number: an f64; bits: an integer in the low 32 bits, for bit sets\n"
        "and BCD words; text: a host text whose handle is the low 32 bits), name and\n"
        "unit. Scenarios set variables by these ids; any other id may be set too and\n"
        "every variable reads 0 until set.\n\n" +
        panelhost::describe_options(list);
    int code = panelhost::parse_options(argc, argv, "vars", list, usage, [](const char* a) {
        return std::string("unexpected argument '") + a + "'; see 'panelhost vars --help'";
    });
    if (code >= 0)
        return code;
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
