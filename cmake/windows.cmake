# The module as the simulator loads it: a DLL that needs nothing but the
# Windows system libraries.
file(GLOB PLATFORM_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)

add_library(cockpit SHARED ${COCKPIT_SOURCES} ${PLATFORM_WIN32_SOURCES})
target_include_directories(cockpit PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(cockpit PROPERTIES PREFIX "" OUTPUT_NAME "cockpit")
target_link_options(cockpit PRIVATE -static-libgcc -static-libstdc++ -static)
target_link_libraries(cockpit PRIVATE dsound winmm msacm32 user32 kernel32)
# Its 251 bitmaps as resources, by numeric id, and its call-outs.
add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${CMAKE_BINARY_DIR}/resources)

# Windows-side tests that run under wine.
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/win32 ${CMAKE_BINARY_DIR}/tests/win32)

# The pilot's package (build/<preset>/package/), copied into the simulator's
# folder: the module as the simulator's gauge file gauges/KORVANEL.gau, its
# call-outs in gauges/KORVANEL/ (where it looks for them, relative to the
# simulator's working folder) and INSTALL.txt. The panel configuration and the
# pilot's guide are drawn by the Linux panelhost and added by
# scripts/checks/32-package.sh, which also zips the folder.
set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
# INSTALL.txt with Windows line ends, for Notepad.
set(PACKAGE_INSTALL_TEXT ${CMAKE_BINARY_DIR}/package-INSTALL.txt)
configure_file(${PROJECT_SOURCE_DIR}/resources/package/INSTALL.txt ${PACKAGE_INSTALL_TEXT} @ONLY NEWLINE_STYLE CRLF)
add_custom_target(package ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_DIR}/gauges/KORVANEL
  # The module's name before it became a gauge file.
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PACKAGE_DIR}/cockpit.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:cockpit> ${PACKAGE_DIR}/gauges/KORVANEL.gau
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CALLOUT_FILES} ${PACKAGE_DIR}/gauges/KORVANEL/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PACKAGE_INSTALL_TEXT} ${PACKAGE_DIR}/INSTALL.txt
  DEPENDS cockpit callouts ${PACKAGE_INSTALL_TEXT}
  COMMENT "Packing the module, its call-outs and INSTALL.txt into ${PACKAGE_DIR}"
  VERBATIM)

# panelhost for Windows, run under wine by the checks: loads the module with
# LoadLibrary and drives it on the real system calls. The x86-64 one loads
# this build's cockpit.dll; the 32-bit one loads the pilot's own file, the
# package's gauges/KORVANEL.gau, with the package folder as the simulator's.
add_subdirectory(${PROJECT_SOURCE_DIR}/panelhost ${CMAKE_BINARY_DIR}/panelhost)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_dependencies(panelhost package)
endif()
