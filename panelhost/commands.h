// panelhost's subcommands. Each lives in its own file and registers itself:
//
//     static panelhost::Register reg{"gauges", "list the module's gauges", run_gauges};
#pragma once

#include <functional>
#include <map>
#include <string>

namespace panelhost {

struct Command {
    std::string summary;
    // argv[0] is the command's name. Returns the exit code.
    std::function<int(int argc, char** argv)> run;
};

std::map<std::string, Command>& commands();

struct Register {
    Register(const std::string& name, const std::string& summary, std::function<int(int, char**)> run) {
        commands()[name] = Command{summary, std::move(run)};
    }
};

// The module panelhost loads when no --module is given: the one built beside it.
std::string default_module_path();

}  // namespace panelhost
