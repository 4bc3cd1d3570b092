# The whole program's live view against the library alone, and its memory after closing (included
# from bench/CMakeLists.txt). Not a test: built and run by the target `benchmarks` only, under
# Xvfb (the program draws into its own native windows). It writes its section of bench/REPORT.md.
# By hand:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/program_live_bench [seconds] [--runs n]
#                                                                       [--no-memory] [--report file.md]
pelko_add_executable(program_live_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramLiveBench.cpp
    DEPENDS tarvo_program pelkoplayer devsim Qt6::Widgets)
target_compile_definitions(program_live_bench PRIVATE PELKO_SKIN_DIR="${PELKO_SKIN_DIR}")
find_program(PELKO_XVFB_RUN xvfb-run)
if(PELKO_XVFB_RUN)
    add_custom_target(program_live_benchmark
        COMMAND ${PELKO_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:program_live_bench>
                4 --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md
        DEPENDS program_live_bench live_view_bench
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL)
    if(NOT TARGET benchmarks)
        add_custom_target(benchmarks)
    endif()
    add_dependencies(benchmarks program_live_benchmark)
    # After the others, alone on the machine.
    if(TARGET closing_memory_benchmark)
        add_dependencies(program_live_benchmark closing_memory_benchmark)
    elseif(TARGET live_view_benchmark)
        add_dependencies(program_live_benchmark live_view_benchmark)
    endif()
endif()
