// panelhost on Windows: the sound device the module opens is the real
// DirectSound device, handed out behind a thin recorder that reports each play
// request (which call-out, the volume and loop flag asked for, what the device
// answered) as the Linux stand-in does.
#pragma once

#include <windows.h>

#include <functional>

#include "panelhost/core/host.h"

namespace panelhost::sys {

// Rewrites one import of `module` (see win32.cpp); returns the original, or
// null when the module does not import it.
using RouteImport = void* (*)(HMODULE module, const char* dll, const char* function, void* replacement);

// Routes the module's DirectSoundCreate (and mmioOpenA, which names the
// call-out each new buffer will hold) through the recorder.
void route_sound_imports(HMODULE module, RouteImport route);

void set_sound_listener(std::function<void(const SoundEvent&)> listener);

}  // namespace panelhost::sys
