# The WebAssembly module and its JavaScript loader, twice from the same
# objects: korvanel.js with korvanel.wasm beside it (for Node.js and any web
# server) in the build folder's web/, and the static site in web/site/: the
# page (panelhost/web/site/) and korvanel.js with the WebAssembly inside it,
# since a page opened from disk may fetch no file.
#
# The module's call-outs, the renderer's faces and the demo scenarios are
# carried inside (embedded, not fetched), at the paths the module and the
# renderer look for them (the scenarios in /scenarios/demo/).
set(COCKPIT_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(COCKPIT_SITE_DIR ${COCKPIT_WEB_DIR}/site)
# wire.cpp: the live server's answers, read by the page's cockpit as the server writes them.
add_library(korvanel_api OBJECT ${CMAKE_CURRENT_LIST_DIR}/api.cpp ${PROJECT_SOURCE_DIR}/panelhost/serve/wire.cpp)
# The recorded flights replay in the page as `run --flight FILE.csv` replays
# them (the feed, its mapping and radios); the JSBSim and FlightGear parts
# are linked in but never reached (the page flies no child nor socket).
file(GLOB PANELHOST_FLIGHT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/panelhost/flight/*.cpp)
target_sources(panelhost_core PRIVATE ${PANELHOST_FLIGHT_SOURCES})
target_link_libraries(korvanel_api PRIVATE panelhost_render)
add_executable(korvanel $<TARGET_OBJECTS:korvanel_api>)
add_executable(korvanel_site $<TARGET_OBJECTS:korvanel_api>)
set_target_properties(korvanel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COCKPIT_WEB_DIR} SUFFIX ".js")
set_target_properties(korvanel_site PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COCKPIT_SITE_DIR} OUTPUT_NAME korvanel
                                               SUFFIX ".js")
target_link_options(korvanel_site PRIVATE -sSINGLE_FILE=1)
file(GLOB COCKPIT_SITE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/site/*)
set(site_copies)
foreach(f ${COCKPIT_SITE_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${COCKPIT_SITE_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${f} ${COCKPIT_SITE_DIR}/${name}
                     DEPENDS ${f} VERBATIM)
  list(APPEND site_copies ${COCKPIT_SITE_DIR}/${name})
endforeach()
add_custom_target(site ALL DEPENDS ${site_copies} korvanel_site COMMENT "The static site in ${COCKPIT_SITE_DIR}")

set(embedded)
foreach(font ${COCKPIT_RENDER_FONT_FILES})
  list(APPEND embedded "SHELL:--embed-file ${font}@${font}")
endforeach()
foreach(wav ${CALLOUT_FILES})
  get_filename_component(name ${wav} NAME)
  list(APPEND embedded "SHELL:--embed-file ${wav}@/sim/gauges/KORVANEL/${name}")
endforeach()
file(GLOB demo_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scenarios/demo/*.json)
list(APPEND embedded "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/scenarios/demo@/scenarios/demo")
# The recorded flights with the scenarios they are flown under (not the
# JSBSim scripts they were recorded from: the page replays, it flies no JSBSim).
file(GLOB recorded_flights CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scenarios/flights/*.csv
                                             ${PROJECT_SOURCE_DIR}/scenarios/flights/*.json)
foreach(f ${recorded_flights})
  get_filename_component(name ${f} NAME)
  list(APPEND embedded "SHELL:--embed-file ${f}@/scenarios/flights/${name}")
endforeach()
list(APPEND demo_scenarios ${recorded_flights})
foreach(t korvanel korvanel_site)
  add_dependencies(${t} callouts)
  # Relinked when a carried file changes.
  set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${COCKPIT_RENDER_FONT_FILES} ${CALLOUT_FILES} ${demo_scenarios})
endforeach()

set(exported kv_open kv_message kv_warnings kv_step kv_lines kv_frames kv_clock kv_frame_ms kv_click kv_width kv_height
             kv_draw kv_layout kv_answers kv_pixels kv_changed kv_close kv_fly kv_audio kv_audio_frames malloc free)
list(TRANSFORM exported PREPEND "_")
string(JOIN "," exported ${exported})
set(COCKPIT_WEB_LINK_OPTIONS
  ${embedded}
  -sMODULARIZE=1 -sEXPORT_NAME=Korvanel -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=${exported}
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,HEAPU8,FS
  # The data from above the host's texts (see COCKPIT_WEB_DATA_BASE).
  -sGLOBAL_BASE=${COCKPIT_WEB_DATA_BASE} -sINITIAL_MEMORY=402653184 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=0)
foreach(t korvanel korvanel_site)
  target_link_libraries(${t} PRIVATE panelhost_render cockpit_static)
  target_link_options(${t} PRIVATE ${COCKPIT_WEB_LINK_OPTIONS})
endforeach()

# The light renderer for the live page's viewers (korvanel-view.js and
# korvanel-view.wasm beside korvanel.js): the gauges' code, the renderer and
# the answers' entry, from the same objects; not the art (the server hands
# the page its module's bitmaps as one file, fetched once and kept: view.cpp
# answers the module's lookup from it), nor the call-outs, scenarios or
# recorded flights. Its memory starts small and grows: its texts need not sit
# where the other hosts' do, since its answers come drawn, never traced.
add_executable(korvanel_view $<TARGET_OBJECTS:korvanel_api> ${CMAKE_CURRENT_LIST_DIR}/view.cpp)
set_target_properties(korvanel_view PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COCKPIT_WEB_DIR} OUTPUT_NAME korvanel-view
                                               SUFFIX ".js")
set(view_embedded)
foreach(font ${COCKPIT_RENDER_FONT_FILES})
  list(APPEND view_embedded "SHELL:--embed-file ${font}@${font}")
endforeach()
set_property(TARGET korvanel_view APPEND PROPERTY LINK_DEPENDS ${COCKPIT_RENDER_FONT_FILES})
set(view_exported kv_bitmaps kv_bitmaps_message kv_open kv_message kv_answers kv_pixels kv_changed kv_width kv_height malloc free)
list(TRANSFORM view_exported PREPEND "_")
string(JOIN "," view_exported ${view_exported})
target_link_libraries(korvanel_view PRIVATE panelhost_render cockpit_static)
target_link_options(korvanel_view PRIVATE
  ${view_embedded}
  -sMODULARIZE=1 -sEXPORT_NAME=KorvanelView -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=${view_exported}
  -sEXPORTED_RUNTIME_METHODS=cwrap,UTF8ToString,HEAPU8
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0 -sINVOKE_RUN=0)

# The renderer's sixteen-pixels-at-a-time loops (integer SSE2, which
# emscripten turns into WebAssembly's 128-bit SIMD instruction for
# instruction, so every pixel is the one the plain loops write): a page draws
# a flight's frame in a third of the time. Every browser the page runs in
# (and Node.js since 16.4) has WebAssembly SIMD.
target_compile_options(panelhost_render PRIVATE -msimd128 -msse2)
target_compile_options(korvanel_api PRIVATE -msimd128)
foreach(t korvanel korvanel_site korvanel_view)
  target_link_options(${t} PRIVATE -msimd128)
endforeach()
