#include "panelhost/commands.h"

namespace panelhost {

std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> all;
    return all;
}

std::string default_module_path() { return COCKPIT_DEFAULT_MODULE; }

}  // namespace panelhost
