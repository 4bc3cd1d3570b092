# The reconnect memory benchmark (included from bench/CMakeLists.txt). Not a test: built and run
# by the target `benchmarks` only, under Xvfb (the library draws into the page's native windows).
# Each of its three runs (the reconnects, the soak, the closing) writes its own section of
# bench/REPORT.md. By hand:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/reconnect_memory_bench [cycles] [--wide] [--soak [s]]
#                                                                            [--close] [--detail]
#                                                                            [--report file.md]
pelko_add_executable(reconnect_memory_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReconnectMemoryBench.cpp
    DEPENDS gui_liveview gui_app devsim Qt6::Widgets)
find_program(PELKO_XVFB_RUN xvfb-run)
if(PELKO_XVFB_RUN)
    add_custom_target(reconnect_memory_benchmark
        COMMAND ${PELKO_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:reconnect_memory_bench>
                10 --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md
        DEPENDS reconnect_memory_bench
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL)
    if(NOT TARGET benchmarks)
        add_custom_target(benchmarks)
    endif()
    # The soak of the program: 64 windows for PELKO_SOAK_SECONDS (600 unless set; `make bench`
    # passes SOAK_SECONDS), after the reconnects.
    add_custom_target(program_soak_benchmark
        COMMAND ${PELKO_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:reconnect_memory_bench>
                --soak --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md
        DEPENDS reconnect_memory_bench
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL)
    add_dependencies(program_soak_benchmark reconnect_memory_benchmark)
    # Memory after closing 64 windows against before opening them, after the soak.
    add_custom_target(closing_memory_benchmark
        COMMAND ${PELKO_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:reconnect_memory_bench>
                --close --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md
        DEPENDS reconnect_memory_bench
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL)
    add_dependencies(closing_memory_benchmark program_soak_benchmark)
    add_dependencies(benchmarks reconnect_memory_benchmark program_soak_benchmark closing_memory_benchmark)
    # After the live view benchmark, alone on the machine.
    if(TARGET live_view_benchmark)
        add_dependencies(reconnect_memory_benchmark live_view_benchmark)
    endif()
endif()
