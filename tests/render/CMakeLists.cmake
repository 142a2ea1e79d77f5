# Reading checks: the renderer and the generator's marks.
if(TARGET test_render)
  target_link_libraries(test_render PRIVATE panelhost_render)
  target_compile_definitions(test_render PRIVATE COCKPIT_ART_DIR="${COCKPIT_ART_DIR}")
endif()
# The panel-drawing benchmark lives in tests/bench/render_*.cpp.
if(TARGET bench_cockpit)
  target_link_libraries(bench_cockpit PRIVATE panelhost_render)
endif()
