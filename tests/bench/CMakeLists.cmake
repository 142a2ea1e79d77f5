# Benchmarks: every tests/bench/*.cpp goes into one program, bench_cockpit,
# with the in-process test bed. Each file only defines BENCHMARK()s; the main
# comes from Google Benchmark.
find_package(benchmark REQUIRED)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(BENCH_SOURCES)
  add_executable(bench_cockpit ${BENCH_SOURCES})
  target_link_libraries(bench_cockpit PRIVATE testbed benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(bench_cockpit PRIVATE
    COCKPIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    COCKPIT_MODULE_PATH="$<TARGET_FILE:cockpit>"
    COCKPIT_SIM_ROOT="${CMAKE_BINARY_DIR}/sim")
  add_dependencies(bench_cockpit cockpit)
endif()
