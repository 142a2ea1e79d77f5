# `panelhost wave` runs the module's own loader: the sound code, compiled in.
target_sources(panelhost PRIVATE ${PROJECT_SOURCE_DIR}/sound/sound.cpp)
