# The commands that draw: built where panelhost draws (COCKPIT_DRAWING).
set(PANELHOST_DRAWING_COMMANDS
  ${CMAKE_CURRENT_LIST_DIR}/cmd_atlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_guide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_panel_cfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_serve.cpp)

# The renderer (panelhost/render/): drawing gauges from their chains and the
# module's bitmaps. A library of its own so that the tests and benchmarks can
# draw too.
function(add_panelhost_renderer)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RENDER_DEPS REQUIRED IMPORTED_TARGET freetype2 libpng zlib)
  file(GLOB PANELHOST_RENDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/render/*.cpp)
  add_library(panelhost_render STATIC ${PANELHOST_RENDER_SOURCES})
  # FreeType, libpng and what they need are linked in from their static
  # archives where the system has them: loading their shared libraries at
  # every start cost each command about 4 ms, drawing or not. Without the
  # archives, the shared libraries.
  set(render_archives)
  foreach(lib freetype png16 z brotlidec brotlicommon)
    find_library(RENDER_STATIC_${lib} lib${lib}.a)
    list(APPEND render_archives ${RENDER_STATIC_${lib}})
  endforeach()
  if(render_archives MATCHES "NOTFOUND")
    set(render_archives PkgConfig::RENDER_DEPS)
  endif()
  target_include_directories(panelhost_render SYSTEM PUBLIC ${RENDER_DEPS_INCLUDE_DIRS})
  target_link_libraries(panelhost_render PUBLIC panelhost_core ${render_archives} m ${CMAKE_DL_LIBS})
  foreach(f SANS:LiberationSans-Regular.ttf SANS_BOLD:LiberationSans-Bold.ttf MONO:LiberationMono-Regular.ttf
            MONO_BOLD:LiberationMono-Bold.ttf SEG:DSEG7Classic-Regular.ttf)
    string(REPLACE ":" ";" pair ${f})
    list(GET pair 0 var)
    list(GET pair 1 file)
    find_file(RENDER_FONT_${var} ${file}
              PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/liberation2
                    /usr/share/fonts/truetype/dseg NO_DEFAULT_PATH)
    if(NOT RENDER_FONT_${var})
      message(FATAL_ERROR "font ${file} not found: install fonts-liberation and fonts-dseg (scripts/setup.sh)")
    endif()
    target_compile_definitions(panelhost_render PRIVATE RENDER_FONT_${var}="${RENDER_FONT_${var}}")
  endforeach()
  target_link_libraries(panelhost PRIVATE panelhost_render)

  # The live page's server (panelhost serve): Boost.Beast and Asio, header
  # only, the page's files carried inside the program.
  find_package(Boost 1.74 REQUIRED CONFIG)
  find_package(Threads REQUIRED)
  file(GLOB PANELHOST_SERVE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/serve/*.cpp)
  file(GLOB PANELHOST_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/serve/page/*)
  set(page_inc ${CMAKE_CURRENT_BINARY_DIR}/serve/page_assets.inc)
  add_custom_command(OUTPUT ${page_inc}
    COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${CMAKE_CURRENT_LIST_DIR}/serve/page -DOUT=${page_inc}
            -P ${CMAKE_CURRENT_LIST_DIR}/serve/page.cmake
    DEPENDS ${PANELHOST_PAGE_FILES} ${CMAKE_CURRENT_LIST_DIR}/serve/page.cmake
    COMMENT "Carrying the live page inside panelhost")
  add_library(panelhost_serve STATIC ${PANELHOST_SERVE_SOURCES} ${page_inc})
  target_include_directories(panelhost_serve PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/serve)
  target_link_libraries(panelhost_serve PUBLIC panelhost_render Boost::headers Threads::Threads)
  target_link_libraries(panelhost PRIVATE panelhost_serve)
endfunction()
