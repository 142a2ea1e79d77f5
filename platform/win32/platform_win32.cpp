#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

std::uint32_t time_ms() { return timeGetTime(); }

void* find_window(const char* class_name, const char* title) {
    return FindWindowExA(nullptr, nullptr, class_name, title);
}

bool file_exists(const char* path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path, &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

int format_int_v(char* out, std::size_t cap, const char* format, std::va_list args) {
    // wsprintf writes at most 1024 characters and knows no buffer size:
    // format into a buffer of its own limit, then cut to the caller's.
    char full[1025];
    int n = wvsprintfA(full, format, args);
    if (n < 0)
        n = 0;
    std::size_t len = static_cast<std::size_t>(n);
    if (len > cap - 1)
        len = cap - 1;
    std::memcpy(out, full, len);
    out[len] = '\0';
    return static_cast<int>(len);
}

}  // namespace platform
