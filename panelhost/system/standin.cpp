// The platform stand-in as the host configures it (clock, windows, working
// folder, sound device): the same for panelhost on Linux and for the
// WebAssembly build, both running the module on it.
#include <cstdio>

#include "panelhost/core/system.h"
#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"

namespace panelhost::sys {

void set_clock(u32 ms) { platform::posix::set_time_ms(ms); }
u32 clock() { return platform::posix::get_time_ms(); }

void set_host_window(const std::string& which) {
    platform::posix::clear_windows();
    const HostWindow w = host_window(which);
    if (w.exists)
        platform::posix::add_window(w.title, w.class_name);
}

// The stand-in resolves the module's paths against the folder itself.
void set_sim_root(const std::string& dir) { platform::posix::set_sim_root(dir); }
void in_sim_root(const std::function<void()>& work) { work(); }

void listen_for_plays(std::function<void(const SoundEvent&)> listener) {
    if (!listener) {
        platform::posix::set_play_listener(nullptr);
        return;
    }
    platform::posix::set_play_listener([listener = std::move(listener)](const platform::posix::PlayReport& r) {
        listener({r.sound, r.volume, r.loop, r.result});
    });
}

bool can_record_audio() { return true; }
bool write_audio(OutputFile& out, u32 from_ms, u32 to_ms, std::string* error) {
    std::string why;
    bool ok = platform::posix::write_audio([&](const void* data, std::size_t bytes) { return out.write(data, bytes); },
                                           from_ms, to_ms, &why);
    if (!ok)
        *error = out.failed() ? out.failure() : out.path() + ": " + why;
    return ok;
}

bool replace_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace panelhost::sys
