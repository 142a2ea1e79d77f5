# The integer-format table against the real wsprintfA, run under wine by
# scripts/checks/45-windows-host.sh.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_executable(int_format_win ${PROJECT_SOURCE_DIR}/tests/win32/int_format_win.cpp
                                ${PROJECT_SOURCE_DIR}/platform/win32/platform_win32.cpp)
  target_include_directories(int_format_win PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(int_format_win PRIVATE -static-libgcc -static-libstdc++ -static)
  target_link_libraries(int_format_win PRIVATE winmm user32 kernel32)
endif()
