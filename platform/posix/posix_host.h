// How panelhost sets up the Linux stand-in for the operating system the
// module runs on: the millisecond clock, the host's windows, the simulator's
// working folder. Exported from the platform library that both panelhost and
// the module link, so both see one instance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::posix {

// The millisecond clock the module reads.
void set_time_ms(std::uint32_t ms);
std::uint32_t get_time_ms();

// The host's top-level windows; the module looks its main window up by title
// or class. Returns the window's handle.
void* add_window(const std::string& title, const std::string& class_name);
void clear_windows();

// The simulator's working folder: module paths ("gauges\KORVANEL\x.wav") are
// relative to it. Default: the current directory.
void set_sim_root(const std::string& dir);
const std::string& sim_root();

// Maps a module path (backslashes, relative to the working folder, any letter
// case as on Windows) to a file on this system; empty when nothing matches.
std::string resolve_path(const char* module_path);

// The module path as it is spelt, under the working folder: what
// resolve_path() finds whenever a file of exactly that spelling is there.
// Empty for an empty path.
std::string exact_path(const char* module_path);

// A play request on the sound device, as panelhost records it: the call-out's
// file name without extension, the volume and loop flag asked for, and what
// the device did ("started", "playing", ...).
struct PlayReport {
    std::string sound;
    std::int32_t volume;
    int loop;
    std::string result;
};

// panelhost listens to play requests; the sound device reports them.
void set_play_listener(std::function<void(const PlayReport&)> listener);
void report_play(const PlayReport& report);

// For tests of how buffers are filled: while above 0, the sound device makes
// each new buffer this many bytes larger than asked (rounded up to whole
// frames), as a device that rounds its buffers up, and a lock of the size
// asked for hands out all of it. The extra bytes hold what the device's
// memory held, loud noise; only what an unlock says was written is played.
void set_buffer_slack(std::uint32_t bytes);

// For tests of the sound code's failure paths: the stand-in fails on demand
// as a real system may, each fault while its bit is set in set_faults().
enum Fault : std::uint32_t {
    FAULT_WINDOW_REFUSED = 1u << 0,     // the device refuses the host window
    FAULT_BUFFER_REFUSED = 1u << 1,     // no device buffer is made
    FAULT_LOCK_SPLIT = 1u << 2,         // a lock hands out the buffer in two regions
    FAULT_LOCK_REFUSED = 1u << 3,       // a lock fails
    FAULT_READ = 1u << 4,               // reads from a file fail
    FAULT_SEEK = 1u << 5,               // seeks in a file fail
    FAULT_REFILL = 1u << 6,             // the file reader cannot refill its buffer
    FAULT_READER_BUFFER = 1u << 7,      // the file reader's buffer cannot be had or given back
    FAULT_CONVERTER_OPEN = 1u << 8,     // the converter refuses the formats
    FAULT_CONVERTER_SIZE = 1u << 9,     // the converter cannot say the converted size
    FAULT_CONVERTER_HEADER = 1u << 10,  // no memory for a conversion header
    FAULT_CONVERTER_PREPARE = 1u << 11, // preparing the header fails
    FAULT_CONVERTER_UNPREPARE = 1u << 12,
    FAULT_CONVERTER_CLOSE = 1u << 13,
    FAULT_DEVICE = 1u << 14,            // no sound device
    FAULT_CONVERTER_RUN = 1u << 15,     // the conversion fails after its stream and header are prepared,
                                        // as a converter that gives up on a file mid-way does
    FAULT_READER_BUFFER_BACK = 1u << 16, // the file reader's buffer is had but cannot be given back
    FAULT_FILE_CUT = 1u << 17,          // the file ends at the reader's next refill, as one cut short
                                        // by another program while it is read
};
void set_faults(std::uint32_t faults);

// For tests of running out of memory: the n-th allocation from now (1: the
// next one) fails, and only that one, as on a system whose memory ran out
// for a moment; 0 lets every allocation through. Counted are the sound
// code's own (platform::memory_alloc and memory_resize) and the stand-in's
// records for a file reader, a converter, a conversion, the device and its
// buffers, which the real system allocates too.
void fail_allocation(std::uint32_t n);
// Whether the allocation asked to fail has not come yet.
bool allocation_failure_pending();

// For tests of a file reader that fails part way: the n-th seek from now
// (1: the next one) fails, and only that one; 0 lets every seek through.
void fail_seek(std::uint32_t n);

}  // namespace platform::posix
