# `panelhost wave` runs the module's own loader: the sound code, compiled in,
# on this system's platform (on Windows the real multimedia file reader and
# audio converter). The Linux converter's plan explains what a file holds.
target_sources(panelhost PRIVATE ${PROJECT_SOURCE_DIR}/sound/sound.cpp)
if(WIN32)
  file(GLOB PLATFORM_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)
  target_sources(panelhost PRIVATE ${PLATFORM_WIN32_SOURCES} ${PROJECT_SOURCE_DIR}/platform/posix/wave_decode.cpp)
  target_link_libraries(panelhost PRIVATE msacm32)
endif()
