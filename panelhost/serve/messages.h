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
// `flying`: the session flies a flight (its controls are taken, pause and
// speed are not).
Asked read_message(const std::string& text, ViewerId viewer, const Host& host, bool flying);

// An "error" or "warning" for one viewer as JSON text. Whatever `message`
// holds (a name the viewer sent, cut short in the middle of a character) it
// is text the page can read.
std::string reply_text(const char* type, long long seq, const std::string& message);

// A live hold's repeats: a button held on the page repeats for as long as it
// is held ("press"); a hold step's repeats are all run before one frame.
constexpr unsigned MOST_LIVE_REPEATS = 20;

}  // namespace panelhost::serve
