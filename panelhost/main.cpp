// panelhost: the panel system for the cockpit module off Windows.
#include <cstdio>
#include <cstring>
#include <string>

#include "panelhost/commands.h"
#include "panelhost/core/system.h"

int main(int argc, char** argv) {
    // Traces and JSON are written byte for byte on every system.
    panelhost::sys::binary_stdout();
    panelhost::sys::tune_memory();
    auto& cmds = panelhost::commands();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        std::printf("usage: panelhost COMMAND [ARGS...]\n\n"
                    "Loads the cockpit gauge module the way the simulator does, drives it on a\n"
                    "controllable clock, and records what it does.\n\ncommands:\n");
        for (const auto& [name, c] : cmds)
            std::printf("  %-10s %s\n", name.c_str(), c.summary.c_str());
        std::printf("\n'panelhost COMMAND --help' describes a command; 'panelhost --version' says the version.\n");
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("panelhost %s (KORVANEL cockpit %s)\n", COCKPIT_VERSION, COCKPIT_VERSION);
        return 0;
    }
    auto it = cmds.find(argv[1]);
    if (it == cmds.end()) {
        std::fprintf(stderr, "panelhost: unknown command '%s'; 'panelhost --help' lists the commands\n", argv[1]);
        return 2;
    }
    return it->second.run(argc - 1, argv + 1);
}
