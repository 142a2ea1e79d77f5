// panelhost flightgear-protocol: FlightGear's generic-protocol file for the
// cockpit's feed, written from the mapping table.
#include <cstdio>
#include <cstring>

#include "panelhost/commands.h"
#include "panelhost/flight/flightgear.h"

namespace {

const char* usage =
    "usage: panelhost flightgear-protocol\n\n"
    "Prints FlightGear's generic-protocol file that sends the cockpit its flight\n"
    "over UDP: FlightGear's time, its altitude (-9999 until its model is placed),\n"
    "then every property the feed's mapping needs, under /fdm/jsbsim/. The\n"
    "source ships it as resources/flightgear/korvanel.xml; after a change to the\n"
    "mapping:\n\n"
    "  panelhost flightgear-protocol > resources/flightgear/korvanel.xml\n\n"
    "Then: fgfs --generic=socket,out,10,127.0.0.1,5510,udp,korvanel\n"
    "      panelhost run SCENARIO.json --flight udp:5510\n";

int run_flightgear_protocol(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "panelhost flightgear-protocol: unexpected argument '%s'\n\n%s", argv[i], usage);
        return 2;
    }
    std::fputs(panelhost::flight::flightgear_protocol_xml().c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}

panelhost::Register reg{"flightgear-protocol", "print FlightGear's protocol file for the cockpit's feed",
                        run_flightgear_protocol};

}  // namespace
