#include "panelhost/serve/answers.h"

namespace panelhost::serve {

namespace {

// How a key event's value becomes the variable's.
enum class Take {
    Value,         // the value, a whole number
    SignedValue,   // the value as a signed 32-bit number (vertical speeds below zero)
    One,           // the event turns a mode on
    Zero,          // the event turns it off
};

struct Answer {
    u32 key;
    VarId var;
    Take take;
};

constexpr Answer answers[] = {
    {0x101fa, VAR_SELECTED_HEADING, Take::Value},     // HEADING_BUG_SET: the heading bug, degrees
    {0x1024c, VAR_ALT_TARGET, Take::Value},           // AP_ALT_VAR_SET: the selected altitude, feet
    {0x101f4, VAR_VS_TARGET, Take::SignedValue},      // AP_VS_VAR_SET: the selected vertical speed, ft/min
    {0x1010f, VAR_HEADING_MODE, Take::One},           // AP_HDG_HOLD_ON
    {0x10117, VAR_HEADING_MODE, Take::Zero},          // AP_HDG_HOLD_OFF
    {0x10110, VAR_ALT_HOLD, Take::One},               // AP_ALT_HOLD_ON
    {0x10118, VAR_ALT_HOLD, Take::Zero},              // AP_ALT_HOLD_OFF
};

}  // namespace

std::vector<VarSetting> answer_keys(const std::vector<KeyEvent>& events) {
    std::vector<VarSetting> out;
    for (const KeyEvent& e : events)
        for (const Answer& a : answers) {
            if (a.key != e.id)
                continue;
            VarSetting v;
            v.id = a.var;
            switch (a.take) {
            case Take::Value: v.number = f64(e.value); break;
            case Take::SignedValue: v.number = f64(s32(e.value)); break;
            case Take::One: v.number = 1; break;
            case Take::Zero: v.number = 0; break;
            }
            out.push_back(v);
        }
    return out;
}

}  // namespace panelhost::serve
