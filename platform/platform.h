// The module's seam to the operating system. Windows builds call the real
// functions; Linux builds call the stand-in that panelhost drives.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace platform {

// Milliseconds since the system started, as a 32-bit count that wraps
// (about every 49.7 days).
std::uint32_t time_ms();

// A top-level window found by class and/or title (either may be null), or
// null when there is none.
void* find_window(const char* class_name, const char* title);

// Whether a file matching `path` exists. Paths use backslashes and are
// relative to the simulator's working folder.
bool file_exists(const char* path);

// Integer formatting with the Windows wsprintf rules: %d %i %u %x %X %c %s
// with flags and width, 32-bit arguments, no floating point. Writes at most
// cap - 1 characters and always terminates (cap > 0). Returns the characters
// written.
int format_int_v(char* out, std::size_t cap, const char* format, std::va_list args);

}  // namespace platform
