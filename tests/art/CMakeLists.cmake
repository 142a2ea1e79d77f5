# The bitmap checks read the module's bitmaps through the renderer's reader
# and run the generator again to see that it is reproducible.
if(TARGET test_art)
  target_link_libraries(test_art PRIVATE panelhost_render)
  target_compile_definitions(test_art PRIVATE COCKPIT_ART_DIR="${COCKPIT_ART_DIR}" ARTGEN_PATH="$<TARGET_FILE:artgen>")
  add_dependencies(test_art artgen)
endif()
