# The faces the renderer draws the gauges' text with (DRAWING.md: "Courier
# New" as Liberation Mono, "Arial" as Liberation Sans, "quartz" as DSEG7), in
# one place for the Linux renderer and the web build: each file's path is
# compiled into `target` as RENDER_FONT_<NAME>, and the paths are left in
# COCKPIT_RENDER_FONT_FILES (the web build carries the files at those paths).
function(cockpit_render_fonts target)
  set(files)
  foreach(f SANS:LiberationSans-Regular.ttf SANS_BOLD:LiberationSans-Bold.ttf MONO:LiberationMono-Regular.ttf
            MONO_BOLD:LiberationMono-Bold.ttf SEG:DSEG7Classic-Regular.ttf)
    string(REPLACE ":" ";" pair ${f})
    list(GET pair 0 var)
    list(GET pair 1 file)
    find_file(RENDER_FONT_${var} ${file}
              PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/liberation2
                    /usr/share/fonts/truetype/dseg NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT RENDER_FONT_${var})
      message(FATAL_ERROR "font ${file} not found: install fonts-liberation and fonts-dseg (scripts/setup.sh)")
    endif()
    target_compile_definitions(${target} PRIVATE RENDER_FONT_${var}="${RENDER_FONT_${var}}")
    list(APPEND files ${RENDER_FONT_${var}})
  endforeach()
  set(COCKPIT_RENDER_FONT_FILES ${files} PARENT_SCOPE)
endfunction()
