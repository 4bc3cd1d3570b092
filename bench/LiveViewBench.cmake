# The live view benchmark (included from bench/CMakeLists.txt). Not a test: it is built and run by
# the target `benchmarks` only, under Xvfb when xvfb-run is there (drawing included), else
# decoding only. It ends with the soak (64 windows open for PELKO_SOAK_SECONDS, 600 unless set)
# and writes its section of bench/REPORT.md (the other benchmarks' sections stay). By hand:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/live_view_bench [seconds [case]] [--soak [s]]
#                                                                     [--report file.md]
pelko_add_executable(live_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveViewBench.cpp
    DEPENDS pelko_core devsim pelkoplayer PkgConfig::FFMPEG PkgConfig::XCB Qt6::Core)
find_program(PELKO_XVFB_RUN xvfb-run)
if(PELKO_XVFB_RUN)
    set(live_view_bench_command ${PELKO_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:live_view_bench>)
else()
    set(live_view_bench_command $<TARGET_FILE:live_view_bench>)
endif()
list(APPEND live_view_bench_command 4 --soak --report ${CMAKE_SOURCE_DIR}/bench/REPORT.md)
add_custom_target(live_view_benchmark
    COMMAND ${live_view_bench_command}
    DEPENDS live_view_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks live_view_benchmark)
