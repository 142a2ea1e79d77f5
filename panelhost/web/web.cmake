# The WebAssembly module and its JavaScript loader: korvanel.js and
# korvanel.wasm in the build folder's web/, with the page beside them.
#
# The module's call-outs and the renderer's faces are carried inside
# (embedded, not fetched: a page opened from disk may not fetch files), at
# the paths the module and the renderer look for them.
set(COCKPIT_WEB_DIR ${CMAKE_BINARY_DIR}/web)
file(GLOB PANELHOST_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM PANELHOST_WEB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/system.cpp)
add_executable(korvanel ${PANELHOST_WEB_SOURCES})
target_link_libraries(korvanel PRIVATE panelhost_render cockpit_static)
set_target_properties(korvanel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COCKPIT_WEB_DIR} SUFFIX ".js")

set(embedded)
foreach(font ${COCKPIT_RENDER_FONT_FILES})
  list(APPEND embedded "SHELL:--embed-file ${font}@${font}")
endforeach()
foreach(wav ${CALLOUT_FILES})
  get_filename_component(name ${wav} NAME)
  list(APPEND embedded "SHELL:--embed-file ${wav}@/sim/gauges/KORVANEL/${name}")
endforeach()
add_dependencies(korvanel callouts)

set(exported kv_open kv_message kv_warnings kv_step kv_lines kv_frames kv_clock kv_click kv_width kv_height
             kv_draw kv_layout kv_close malloc free)
list(TRANSFORM exported PREPEND "_")
string(JOIN "," exported ${exported})
target_link_options(korvanel PRIVATE
  ${embedded}
  -sMODULARIZE=1 -sEXPORT_NAME=Korvanel -sENVIRONMENT=web,worker,node
  -sEXPORTED_FUNCTIONS=${exported}
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,lengthBytesUTF8,stringToUTF8,HEAPU8
  # The data from above the host's texts (see COCKPIT_WEB_DATA_BASE).
  -sGLOBAL_BASE=${COCKPIT_WEB_DATA_BASE} -sINITIAL_MEMORY=402653184 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=0)
