# The live view benchmark (included from bench/CMakeLists.txt). Not a test: it is built and run by
# the target `benchmarks` only. Run it under xvfb-run to include drawing:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/live_view_bench [seconds [sub|main]]
pelko_add_executable(live_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveViewBench.cpp
    DEPENDS pelko_core devsim pelkoplayer PkgConfig::XCB Qt6::Core)
add_custom_target(live_view_benchmark
    COMMAND live_view_bench
    DEPENDS live_view_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks live_view_benchmark)
