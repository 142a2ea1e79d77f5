set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Floating point in SSE2 registers, as on x86-64, rather than i686's default
# x87 with its 80-bit intermediates: a value truncated to an integer (a key
# event, a readout digit, a frame number) must not land on the other side of
# a boundary in the DLL than in the builds we test. Every processor that runs
# the simulator today has SSE2. (mingw's i686 compiler already realigns the
# stack in each function that needs it, so callbacks entered from the
# simulator with a 4-byte aligned stack are safe with SSE.) cmake/linux-i686.cmake
# uses the same settings for the 32-bit Linux build that stands in for the DLL.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
