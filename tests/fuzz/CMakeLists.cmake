# Fuzz targets: built only in a clang configuration with COCKPIT_FUZZ=ON
# (scripts/checks/50-fuzz.sh makes one in build/fuzz).
option(COCKPIT_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(COCKPIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "COCKPIT_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  file(GLOB FUZZ_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/posix/*.cpp)
  # The loader and the Linux stand-in it reads and converts with, all
  # instrumented, in one program.
  add_executable(fuzz_wave
    ${CMAKE_CURRENT_LIST_DIR}/wave_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/sound/sound.cpp
    ${FUZZ_PLATFORM_SOURCES})
  target_include_directories(fuzz_wave PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_wave PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                                           -fno-omit-frame-pointer)
  target_link_options(fuzz_wave PRIVATE -fsanitize=fuzzer,address,undefined)

  # The scenario checker: the host's core, instrumented, without a module.
  file(GLOB FUZZ_PANELHOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/panelhost/core/*.cpp)
  add_executable(fuzz_scenario
    ${CMAKE_CURRENT_LIST_DIR}/scenario_fuzz.cpp
    ${FUZZ_PANELHOST_SOURCES}
    ${PROJECT_SOURCE_DIR}/panelhost/system/posix.cpp
    ${FUZZ_PLATFORM_SOURCES})
  target_include_directories(fuzz_scenario PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(fuzz_scenario PRIVATE COCKPIT_DEFAULT_MODULE="" COCKPIT_SIM_ROOT="")
  target_compile_options(fuzz_scenario PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                                               -fno-omit-frame-pointer)
  target_link_options(fuzz_scenario PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_scenario PRIVATE nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
endif()
