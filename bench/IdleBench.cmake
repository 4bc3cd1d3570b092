# The idle and round-trip benchmark (included from bench/CMakeLists.txt). Not a test: it is built
# and run by the target `benchmarks` only:
#   build/bin/idle_bench [idle seconds [round trips]]
pelko_add_executable(idle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IdleBench.cpp
    DEPENDS pelko_core devsim Qt6::Core)
add_custom_target(idle_benchmark
    COMMAND idle_bench
    DEPENDS idle_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks idle_benchmark)
