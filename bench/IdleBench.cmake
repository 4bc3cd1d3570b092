# The idle benchmarks (included from bench/CMakeLists.txt). Not tests: built and run by the target
# `benchmarks` only:
#   build/bin/idle_bench [idle seconds [round trips]]   the library with four devices online
#   build/bin/program_idle_bench [idle seconds]         the whole program, the same devices online
pelko_add_executable(idle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IdleBench.cpp
    DEPENDS pelko_core devsim Qt6::Core)
pelko_add_executable(program_idle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramIdleBench.cpp
    DEPENDS tarvo_program devsim Qt6::Widgets)
target_compile_definitions(program_idle_bench PRIVATE PELKO_SKIN_DIR="${PELKO_SKIN_DIR}")
add_custom_target(idle_benchmark
    COMMAND idle_bench 20
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:program_idle_bench> 20
    DEPENDS idle_bench program_idle_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks idle_benchmark)
