# The nine call-outs, spoken by espeak-ng and synthesized as tones by our own
# script, into the simulator folder that panelhost and the tests run the
# module in: ${CMAKE_BINARY_DIR}/sim/gauges/KORVANEL/.
include_guard(GLOBAL)

find_program(PYTHON3_PROGRAM python3 REQUIRED)
find_program(ESPEAK_NG_PROGRAM espeak-ng REQUIRED)

set(CALLOUT_NAMES pullup terrain too_low_terrain too_low_gear too_low_flap sink_rate glide_slope alt ap_warn)
set(CALLOUT_DIR ${CMAKE_BINARY_DIR}/sim/gauges/KORVANEL)
set(CALLOUT_SCRIPT ${PROJECT_SOURCE_DIR}/resources/callouts/make_callouts.py)
set(CALLOUT_FILES "")
foreach(name ${CALLOUT_NAMES})
  list(APPEND CALLOUT_FILES ${CALLOUT_DIR}/${name}.wav)
endforeach()

add_custom_command(
  OUTPUT ${CALLOUT_FILES}
  COMMAND ${PYTHON3_PROGRAM} ${CALLOUT_SCRIPT} ${CALLOUT_DIR} --espeak ${ESPEAK_NG_PROGRAM}
  DEPENDS ${CALLOUT_SCRIPT}
  COMMENT "Speaking and synthesizing the call-outs"
  VERBATIM)
add_custom_target(callouts ALL DEPENDS ${CALLOUT_FILES})

# Whatever runs the module gets its call-outs with it.
if(TARGET cockpit)
  add_dependencies(cockpit callouts)
endif()
