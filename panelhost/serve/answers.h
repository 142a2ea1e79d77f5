// What the simulator itself does with the key events the panel sends, for a
// live panel with no flight model to answer them: the autopilot's settings
// and modes are the simulator's variables, which the panel's knobs and
// buttons change only by asking. Without these answers the HDG knob would
// send its heading and the bug would never move.
#pragma once

#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"

namespace panelhost::serve {

// The variable settings that answer `events`, in order (none for events the
// simulator answers otherwise, which stay only in the log).
std::vector<VarSetting> answer_keys(const std::vector<KeyEvent>& events);

}  // namespace panelhost::serve
