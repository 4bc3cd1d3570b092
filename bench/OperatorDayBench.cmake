# The operator's day as a benchmark (included from bench/CMakeLists.txt): the day's test program
# run three times, the median and highest of each part's longest event-loop turn and of each
# page's time to open, bound at 150 ms. It writes its section of bench/REPORT.md after the other
# benchmarks. By hand:
#   build/bin/operator_day_bench build/bin/operator_day [--runs N] [--report file.md]
pelko_add_executable(operator_day_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OperatorDayBench.cpp
    DEPENDS Qt6::Core)
if(TARGET operator_day)
    add_custom_target(operator_day_benchmark
        COMMAND $<TARGET_FILE:operator_day_bench> $<TARGET_FILE:operator_day>
                --runs 3 --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md
        DEPENDS operator_day_bench operator_day
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL)
    if(NOT TARGET benchmarks)
        add_custom_target(benchmarks)
    endif()
    add_dependencies(benchmarks operator_day_benchmark)
    # Last, alone on the machine.
    foreach(before program_live_benchmark closing_memory_benchmark live_view_benchmark)
        if(TARGET ${before})
            add_dependencies(operator_day_benchmark ${before})
            break()
        endif()
    endforeach()
endif()
