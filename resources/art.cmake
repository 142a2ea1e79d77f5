# The module's artwork: artgen draws the 251 bitmaps at build time from
# resources/art/bitmaps.tsv. On Linux the library carries them (a generated
# table compiled into the module, looked up by id); on Windows they become
# the DLL's bitmap resources. A cross build (Windows, 32-bit Linux) draws them
# with a natively built artgen.
set(ART_LIST ${CMAKE_CURRENT_LIST_DIR}/art/bitmaps.tsv)
set(COCKPIT_ART_DIR ${CMAKE_BINARY_DIR}/resources/artwork CACHE INTERNAL "generated bitmaps and their marks")
set(ART_OUTPUTS ${COCKPIT_ART_DIR}/bitmaps_data.cpp ${COCKPIT_ART_DIR}/bitmaps.bin ${COCKPIT_ART_DIR}/bitmaps.rc
    ${COCKPIT_ART_DIR}/marks.json)
file(GLOB ART_DRAWING_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/art/*.cpp ${CMAKE_CURRENT_LIST_DIR}/art/*.h)

if(CMAKE_CROSSCOMPILING)
  # A cross build cannot run what it compiles: build artgen for this machine.
  include(ExternalProject)
  set(ART_NATIVE_DIR ${CMAKE_BINARY_DIR}/artgen-native)
  ExternalProject_Add(artgen_native
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/art
    BINARY_DIR ${ART_NATIVE_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ART_NATIVE_DIR}/artgen)
  set(ART_TOOL ${ART_NATIVE_DIR}/artgen)
  set(ART_TOOL_TARGET artgen_native)
else()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/art ${CMAKE_BINARY_DIR}/resources/artgen)
  set(ART_TOOL $<TARGET_FILE:artgen>)
  set(ART_TOOL_TARGET artgen)
endif()

add_custom_command(
  OUTPUT ${ART_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${ART_TOOL} --list ${ART_LIST} --out ${COCKPIT_ART_DIR}
  DEPENDS ${ART_TOOL_TARGET} ${ART_LIST} ${ART_DRAWING_SOURCES}
  COMMENT "Drawing the module's bitmaps"
  VERBATIM)
add_custom_target(artwork DEPENDS ${ART_OUTPUTS})

if(WIN32)
  enable_language(RC)
  target_sources(cockpit PRIVATE ${COCKPIT_ART_DIR}/bitmaps.rc)
  set_source_files_properties(${COCKPIT_ART_DIR}/bitmaps.rc PROPERTIES GENERATED TRUE
                              OBJECT_DEPENDS ${COCKPIT_ART_DIR}/bitmaps.bin)
  add_dependencies(cockpit artwork)
else()
  target_sources(cockpit_objects PRIVATE ${COCKPIT_ART_DIR}/bitmaps_data.cpp)
  set_source_files_properties(${COCKPIT_ART_DIR}/bitmaps_data.cpp PROPERTIES GENERATED TRUE
                              OBJECT_DEPENDS ${COCKPIT_ART_DIR}/bitmaps.bin)
  add_dependencies(cockpit_objects artwork)
endif()
