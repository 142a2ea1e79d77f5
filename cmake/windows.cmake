# The module as the simulator loads it: a DLL that needs nothing but the
# Windows system libraries.
file(GLOB PLATFORM_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)

add_library(cockpit SHARED ${COCKPIT_SOURCES} ${PLATFORM_WIN32_SOURCES})
target_include_directories(cockpit PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(cockpit PROPERTIES PREFIX "" OUTPUT_NAME "cockpit")
target_link_options(cockpit PRIVATE -static-libgcc -static-libstdc++ -static)
target_link_libraries(cockpit PRIVATE dsound winmm msacm32 user32 kernel32)
# Its 251 bitmaps as resources, by numeric id.
include(${PROJECT_SOURCE_DIR}/resources/art.cmake)

# Windows-side tests that run under wine (added by the areas that need them).
file(GLOB WIN_TEST_LISTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/*.cmake)
foreach(f ${WIN_TEST_LISTS})
  include(${f})
endforeach()

# The folder a user drops into the simulator: the module and its call-outs
# under gauges/KORVANEL/ (build/<preset>/package/).
include(${PROJECT_SOURCE_DIR}/resources/callouts.cmake)
set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
add_custom_target(package ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_DIR}/gauges/KORVANEL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:cockpit> ${PACKAGE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CALLOUT_FILES} ${PACKAGE_DIR}/gauges/KORVANEL/
  DEPENDS cockpit callouts ${CALLOUT_FILES}
  COMMENT "Packing the module and its call-outs into ${PACKAGE_DIR}"
  VERBATIM)
