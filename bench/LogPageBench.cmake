# The client log page benchmark (included from bench/CMakeLists.txt). Not a test: built and run by
# the target `benchmarks` only:
#   build/bin/log_page_bench [rows]
pelko_add_executable(log_page_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogPageBench.cpp
    DEPENDS gui_app devsim Qt6::Widgets Qt6::Sql)
add_custom_target(log_page_benchmark
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:log_page_bench>
    DEPENDS log_page_bench
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL)
if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
endif()
add_dependencies(benchmarks log_page_benchmark)
