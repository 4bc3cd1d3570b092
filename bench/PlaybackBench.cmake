# The playback and download benchmark (included from bench/CMakeLists.txt). Not a test: it is
# built and run by the target `benchmarks` only.
#   build/bin/playback_bench [seconds [sub|main]]
pelko_add_executable(playback_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackBench.cpp
    DEPENDS pelko_core devsim pelkoplayer PkgConfig::FFMPEG Qt6::Core Threads::Threads)
target_compile_definitions(playback_bench PRIVATE PELKO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_custom_target(playback_benchmark
    COMMAND playback_bench
    DEPENDS playback_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks playback_benchmark)
