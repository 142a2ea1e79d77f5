// panelhost flightgear-protocol: FlightGear's generic-protocol file for the
// cockpit's feed, written from the mapping table.
#include <cstdio>
#include <string>

#include "panelhost/commands.h"
#include "panelhost/core/options.h"
#include "panelhost/flight/flightgear.h"

namespace {

const std::string usage =
    "usage: panelhost flightgear-protocol\n\n"
    "Prints FlightGear's generic-protocol file that sends the cockpit its flight\n"
    "over UDP: FlightGear's time, its altitude (-9999 until its model is placed),\n"
    "then every property the feed's mapping needs, under /fdm/jsbsim/. The\n"
    "source ships it as resources/flightgear/korvanel.xml; after a change to the\n"
    "mapping:\n\n"
    "  panelhost flightgear-protocol > resources/flightgear/korvanel.xml\n\n"
    "Then: fgfs --generic=socket,out,10,127.0.0.1,5510,udp,korvanel\n"
    "      panelhost run SCENARIO.json --flight udp:5510\n\n";

int run_flightgear_protocol(int argc, char** argv) {
    int code = panelhost::parse_options(argc, argv, "flightgear-protocol", {}, usage + panelhost::describe_options({}),
                                        [](const char* a) {
                                            return std::string("unexpected argument '") + a +
                                                   "'; see 'panelhost flightgear-protocol --help'";
                                        });
    if (code >= 0)
        return code;
    std::fputs(panelhost::flight::flightgear_protocol_xml().c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}

panelhost::Register reg{"flightgear-protocol", "print FlightGear's protocol file for the cockpit's feed",
                        run_flightgear_protocol};

}  // namespace
