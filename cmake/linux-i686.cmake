# 32-bit x86 Linux: the module's code as the simulator's DLL runs it (32-bit
# pointers, the DLL's record layout and floating point), built as Linux code so
# that panelhost can drive it under qemu-i386 (scripts/checks/35-i686.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# -m32: 32-bit code. -malign-double: doubles 8-byte aligned inside records, as
# the Windows i686 target lays them out (the i386 Linux ABI aligns them to 4,
# which would move every field after a MODULE_VAR's id; host/panel_layout.h
# refuses to build with that). -msse2 -mfpmath=sse: the DLL's floating point
# (cmake/mingw-i686.cmake says why).
set(I686_FLAGS "-m32 -malign-double -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${I686_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${I686_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
