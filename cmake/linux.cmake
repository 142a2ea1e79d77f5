# Every program starts by relocating itself and the libraries it loads: the
# compact form of the relative relocations leaves fewer pages to read, and
# libraries nothing calls are not loaded at all.
add_link_options(LINKER:-z,pack-relative-relocs LINKER:--as-needed LINKER:-O1)
# The shared C++ runtime alone took a start about a millisecond to load
# and relocate. panelhost, the platform library and the module each carry the
# parts of it they use, kept to themselves, as the Windows module and
# panelhost.exe do; what crosses between them is plain C, the gauge records,
# and a few standard-library types of the one compiler that builds them all.
# The sanitizers want the one shared runtime they intercept.
if(NOT COCKPIT_SANITIZE)
  set(COCKPIT_PRIVATE_RUNTIME -static-libstdc++ -static-libgcc LINKER:--exclude-libs,ALL)
endif()

find_package(nlohmann_json 3 REQUIRED)

# The Linux stand-in for the operating system: one shared library that both
# the module and panelhost link, so that panelhost's clock, windows and sound
# device are the ones the module sees.
file(GLOB PLATFORM_POSIX_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/posix/*.cpp)
add_library(cockpit_platform SHARED ${PLATFORM_POSIX_SOURCES})
target_link_options(cockpit_platform PRIVATE ${COCKPIT_PRIVATE_RUNTIME})
target_include_directories(cockpit_platform PUBLIC ${PROJECT_SOURCE_DIR})

# The module's code, once, for the library panelhost loads and for the
# in-process test bed.
add_library(cockpit_objects OBJECT ${COCKPIT_SOURCES})
target_include_directories(cockpit_objects PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(cockpit_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The module as panelhost loads it: libcockpit.so, exporting Linkage and ImportTable.
add_library(cockpit SHARED $<TARGET_OBJECTS:cockpit_objects>)
target_link_options(cockpit PRIVATE ${COCKPIT_PRIVATE_RUNTIME})
target_link_libraries(cockpit PRIVATE cockpit_platform)
set_target_properties(cockpit PROPERTIES
  BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN"
  LINK_FLAGS "-Wl,--no-undefined -Wl,-Bsymbolic")

# The same code linked straight into tests.
add_library(cockpit_static STATIC $<TARGET_OBJECTS:cockpit_objects>)
target_include_directories(cockpit_static PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(cockpit_static PUBLIC cockpit_platform)

add_subdirectory(resources)
add_subdirectory(panelhost)

if(COCKPIT_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
