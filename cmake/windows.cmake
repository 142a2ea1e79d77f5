# The module as the simulator loads it: a DLL that needs nothing but the
# Windows system libraries.
file(GLOB PLATFORM_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)

add_library(cockpit SHARED ${COCKPIT_SOURCES} ${PLATFORM_WIN32_SOURCES})
target_include_directories(cockpit PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(cockpit PROPERTIES PREFIX "" OUTPUT_NAME "cockpit")
target_link_options(cockpit PRIVATE -static-libgcc -static-libstdc++ -static)
target_link_libraries(cockpit PRIVATE dsound winmm msacm32 user32 kernel32)

# Windows-side tests that run under wine (added by the areas that need them).
file(GLOB WIN_TEST_LISTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/*.cmake)
foreach(f ${WIN_TEST_LISTS})
  include(${f})
endforeach()
