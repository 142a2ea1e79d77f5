// The integer-format table against the real system formatter (wsprintfA
// through the module's Windows platform), run under wine: the Linux
// stand-in is held to the same table in tests/frame.
#include <cstdio>
#include <cstring>

#include "tests/frame/int_format_cases.h"

int main() {
    int failed = 0;
    for (const IntFormatCase& c : INT_FORMAT_CASES) {
        char out[64];
        format_int(out, sizeof out, c.format, c.a, c.b);
        bool ok = std::strcmp(out, c.expected) == 0;
        failed += !ok;
        std::printf("  %-4s \"%s\" -> \"%s\"%s%s%s\n", ok ? "ok" : "FAIL", c.format, out, ok ? "" : " (expected \"",
                    ok ? "" : c.expected, ok ? "" : "\")");
    }
    std::printf("%d of %zu integer formats as the system formatter writes them\n",
                int(sizeof INT_FORMAT_CASES / sizeof INT_FORMAT_CASES[0]) - failed,
                sizeof INT_FORMAT_CASES / sizeof INT_FORMAT_CASES[0]);
    return failed == 0 ? 0 : 1;
}
