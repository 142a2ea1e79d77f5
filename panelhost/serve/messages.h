// A viewer's message, read and checked apart from everything it then does:
// text in, what it asks for (or why it is refused) out. The wire messages
// themselves are listed in site.h and docs/serve.md.
#pragma once

#include <string>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/serve/driver.h"

namespace panelhost::serve {

// One viewer message read and checked, before anything is done with it:
// what it asks for, or why it is refused. It touches neither the session nor
// the viewers, so any text at all can be tried against it (the fuzz target
// tests/fuzz/message_fuzz.cpp does); Site::message does what it says.
struct Asked {
    enum Kind { Refused, Queued, Pause, Advance, Speed, Shown, Night } kind = Refused;
    long long seq = -1;                  // answered with the ack or error when >= 0
    std::string error;                   // Refused: why, for the viewer
    std::vector<std::string> warnings;   // a step taken that looks like a mistake
    Command command;                     // Queued: for the next frame
    bool on = false;                     // Pause, Night
    double speed = 1;                    // Speed
    u32 frame = 0;                       // Shown: the picture drawn
};
// What the session serves, as far as reading a message goes.
struct Serving {
    bool flying = false;              // a flight flown from the page: its controls are taken
    std::string cannot_pause;         // the frames follow the real clock: why pause and advance are refused
    std::string cannot_change_speed;  // and why speed is
    std::string cannot_restart;       // why a restart is refused (nothing to restart, a live stream)
};
Asked read_message(const std::string& text, ViewerId viewer, const Host& host, const Serving& serving);

// An "error" or "warning" for one viewer as JSON text. Whatever `message`
// holds (a name the viewer sent, cut short in the middle of a character) it
// is text the page can read.
std::string reply_text(const char* type, long long seq, const std::string& message);

}  // namespace panelhost::serve
