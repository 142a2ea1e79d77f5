# The web build: Debian's emscripten (scripts/setup.sh installs it) compiles
# to WebAssembly. This finds its own toolchain file and takes it, so that the
# preset names no path of one installation.
find_program(COCKPIT_EM_CONFIG em-config)
if(NOT COCKPIT_EM_CONFIG)
  message(FATAL_ERROR "em-config not found: install the Debian package emscripten (scripts/setup.sh)")
endif()
execute_process(COMMAND ${COCKPIT_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE COCKPIT_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE em_config_status)
if(NOT em_config_status EQUAL 0 OR NOT EXISTS ${COCKPIT_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
  message(FATAL_ERROR "emscripten's CMake toolchain not found under '${COCKPIT_EMSCRIPTEN_ROOT}': "
                      "reinstall the Debian package emscripten (scripts/setup.sh)")
endif()
# emscripten's own tools are Node.js programs that need Debian's Node.js
# modules: here, and wherever the build links.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
include(${COCKPIT_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
