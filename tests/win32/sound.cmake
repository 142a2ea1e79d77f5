# The loader's tests against the real Windows reader and converter, built for
# x86-64 Windows and run under wine64 by scripts/checks/40-wine-sound.sh. (The
# 32-bit DLL cannot run on the build machines.)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_executable(sound_loader_win
    ${PROJECT_SOURCE_DIR}/tests/win32/sound_loader_win.cpp
    ${PROJECT_SOURCE_DIR}/sound/sound.cpp
    ${PLATFORM_WIN32_SOURCES})
  target_include_directories(sound_loader_win PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(sound_loader_win PRIVATE -static-libgcc -static-libstdc++ -static)
  target_link_libraries(sound_loader_win PRIVATE dsound winmm msacm32 user32 kernel32)
endif()
