# The decode channel pool benchmark (included from bench/CMakeLists.txt). Not a test: it is
# built and run by the target `benchmarks` only. Run it under xvfb-run to include drawing:
#   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/channel_pool_bench [seconds [sub|main]]
pelko_add_executable(channel_pool_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChannelPoolBench.cpp
    DEPENDS pelko_core pelkoplayer PkgConfig::FFMPEG PkgConfig::XCB Threads::Threads)
target_compile_definitions(channel_pool_bench PRIVATE PELKO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_custom_target(channel_pool_benchmark
    COMMAND channel_pool_bench
    DEPENDS channel_pool_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks channel_pool_benchmark)
