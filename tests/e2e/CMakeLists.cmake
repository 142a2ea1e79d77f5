# Libraries panelhost must refuse to load, one per fault.
set(FAKE_MODULE_KINDS NO_LINKAGE NO_IMPORTS WRONG_ID WRONG_VERSION)
foreach(kind ${FAKE_MODULE_KINDS})
  string(TOLOWER ${kind} lower)
  add_library(fake_module_${lower} SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/fake_module.cpp)
  target_include_directories(fake_module_${lower} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(fake_module_${lower} PRIVATE FAKE_${kind})
  set_target_properties(fake_module_${lower} PROPERTIES CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
  target_compile_definitions(test_e2e PRIVATE FAKE_MODULE_${kind}="$<TARGET_FILE:fake_module_${lower}>")
  add_dependencies(test_e2e fake_module_${lower})
endforeach()
