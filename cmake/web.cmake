# The cockpit as a WebAssembly module (the `web` preset): the gauges, linked
# in as the module's same objects, on our platform stand-in, the host's core
# (variables, clock, scenarios, the session, the trace, the mixer) and the
# renderer, with the small C API of panelhost/web/. A browser page or Node.js
# runs it; no panelhost is needed.
#
# Left out, being what a page has no use for or WebAssembly does not give:
# the module as a library to load (dlopen), the flights (a child JSBSim and
# sockets), the live page's server (threads, sockets), PNG files (the page
# draws the pictures itself) and the tests (they run on the Linux build).

# The host catches what the module and the scenarios refuse: C++ exceptions,
# which emscripten leaves out unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The host's texts live at 256 MiB (LOW_MEMORY_PLACE), 64 MiB of them
# (Variables::TEXT_MEMORY), so that their handles read as in the other hosts'
# traces: the static data and everything after it start above them.
math(EXPR COCKPIT_WEB_DATA_BASE "0x10000000 + 0x4000000" OUTPUT_FORMAT HEXADECIMAL)
add_compile_definitions(COCKPIT_WEB_DATA_BASE=${COCKPIT_WEB_DATA_BASE})

include(${PROJECT_SOURCE_DIR}/cmake/web-freetype.cmake)

# The stand-in without its glibc tuning (large pages).
file(GLOB PLATFORM_POSIX_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/posix/*.cpp)
list(REMOVE_ITEM PLATFORM_POSIX_SOURCES ${PROJECT_SOURCE_DIR}/platform/posix/large_pages.cpp)
add_library(cockpit_platform STATIC ${PLATFORM_POSIX_SOURCES})
target_include_directories(cockpit_platform PUBLIC ${PROJECT_SOURCE_DIR})

# The module's code, the same objects libcockpit.so is linked from.
add_library(cockpit_objects OBJECT ${COCKPIT_SOURCES})
target_include_directories(cockpit_objects PUBLIC ${PROJECT_SOURCE_DIR})
add_library(cockpit_static STATIC $<TARGET_OBJECTS:cockpit_objects>)
target_link_libraries(cockpit_static PUBLIC cockpit_platform)

add_subdirectory(resources)

# nlohmann/json is one header folder: the system's copy, through a folder of
# its own rather than the whole of /usr/include (as the Windows build takes it).
find_path(NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/setup.sh)")
endif()
set(WEB_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps/include)
file(MAKE_DIRECTORY ${WEB_DEPS_INCLUDE})
file(CREATE_LINK ${NLOHMANN_JSON_DIR}/nlohmann ${WEB_DEPS_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${WEB_DEPS_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
# The host's core, with the seam to this "operating system": the stand-in's
# wiring the Linux host uses too, and the module found linked in.
file(GLOB PANELHOST_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/panelhost/core/*.cpp)
add_library(panelhost_core STATIC ${PANELHOST_CORE_SOURCES} ${PROJECT_SOURCE_DIR}/panelhost/system/standin.cpp
                                  ${PROJECT_SOURCE_DIR}/panelhost/web/system.cpp)
target_include_directories(panelhost_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(panelhost_core PUBLIC cockpit_platform nlohmann_json::nlohmann_json)

# The renderer, without its PNG and animated-PNG writers.
set(PANELHOST_RENDER_SOURCES)
foreach(f bitmaps blit layout panel renderer screens text)
  list(APPEND PANELHOST_RENDER_SOURCES ${PROJECT_SOURCE_DIR}/panelhost/render/${f}.cpp)
endforeach()
add_library(panelhost_render STATIC ${PANELHOST_RENDER_SOURCES})
target_link_libraries(panelhost_render PUBLIC panelhost_core freetype)
target_include_directories(panelhost_render SYSTEM PUBLIC ${COCKPIT_FREETYPE_SOURCE}/include)

include(${PROJECT_SOURCE_DIR}/cmake/render-fonts.cmake)
cockpit_render_fonts(panelhost_render)

include(${PROJECT_SOURCE_DIR}/panelhost/web/web.cmake)
