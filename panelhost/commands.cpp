#include "panelhost/commands.h"

#include "panelhost/core/system.h"

namespace panelhost {

std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> all;
    return all;
}

std::string default_module_path() { return sys::default_module_path(); }

}  // namespace panelhost
