// Fuzz target for the scenario checker: any bytes as a scenario file. The
// checker must accept the file or refuse it with a ScenarioError whose one
// short message names the file, never crash, overflow the stack, leak, abort
// on an exception nobody catches, or echo the whole input back.
//
//   fuzz_scenario [libFuzzer options] CORPUS_DIR scenarios/examples
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "panelhost/core/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        panelhost::Scenario s = panelhost::parse_scenario(text, "fuzz.json");
        // What a run would ask of it: its span on the clock.
        (void)panelhost::scenario_span_ms(s);
    } catch (const panelhost::ScenarioError& e) {
        const std::string message = e.what();
        if (message.rfind("fuzz.json", 0) != 0 || message.size() > 1000) {
            std::fprintf(stderr, "a message that does not name the file or is too long (%zu bytes): %.300s\n",
                         message.size(), message.c_str());
            std::abort();
        }
    }
    return 0;
}
