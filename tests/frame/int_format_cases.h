// How the system's integer formatter writes each format the module may use,
// and the ones it must not rely on. The same table runs against the Linux
// stand-in (tests/frame) and, under wine, against the real formatter
// (tests/win32/int_format_win.cpp), so the stand-in cannot drift from it.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/platform.h"

struct IntFormatCase {
    const char* format;
    int a;
    int b;
    const char* expected;
};

inline constexpr IntFormatCase INT_FORMAT_CASES[] = {
    // The readouts' own formats.
    {"%3d", 7, 0, "  7"},
    {"%4d", -123, 0, "-123"},
    {"%03d", 7, 0, "007"},
    {"%02d", 5, 0, "05"},
    {"%01d", 0, 0, "0"},
    {"%2dK", 1, 0, " 1K"},
    {"%3d.%1d", 12, 5, " 12.5"},
    {"%c%d", '+', 15, "+15"},
    {"%c%d", '-', 7, "-7"},
    // Flags, width and types it knows.
    {"%-4d|", 5, 0, "5   |"},
    {"%X", 0xABC, 0, "ABC"},
    {"%x", 255, 0, "ff"},
    {"%#x", 255, 0, "0xff"},
    {"%u", -1, 0, "4294967295"},
    {"%lu", -1, 0, "4294967295"},
    {"%.3d", 7, 0, "007"},
    {"100%%", 0, 0, "100%"},
    // No '+' or ' ' flag: the percent sign goes and the rest prints as it
    // stands (a signed readout must write its sign itself).
    {"%+2d", 10, 0, "+2d"},
    {"% d", 10, 0, " d"},
};

// The platform's formatter called with arguments, as the gauges' texts call it.
inline int format_int(char* out, std::size_t cap, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = platform::format_int_v(out, cap, format, args);
    va_end(args);
    return n;
}
