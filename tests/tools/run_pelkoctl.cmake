# Runs pelkoctl on a script in a fresh application directory and compares its output.
#   cmake -DPELKOCTL=<exe> -DAPPDIR=<dir> -DSCRIPT_FILE=<file> [-DEXPECTED_FILE=<file>]
#         [-DEXPECTED_EXIT=<code>] [-DEXPECTED_STDERR=<regex>] -P run_pelkoctl.cmake
# EXPECTED_FILE holds the expected output lines other than events ("EV ..."), in order.
if(NOT DEFINED EXPECTED_EXIT)
    set(EXPECTED_EXIT 0)
endif()
file(REMOVE_RECURSE ${APPDIR})
file(MAKE_DIRECTORY ${APPDIR})
file(READ ${SCRIPT_FILE} script)
string(STRIP "${script}" script)

execute_process(COMMAND ${PELKOCTL} --appdir ${APPDIR} "${script}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
message(STATUS "stdout:\n${out}")
message(STATUS "stderr:\n${err}")

if(NOT "${status}" STREQUAL "${EXPECTED_EXIT}")
    message(FATAL_ERROR "pelkoctl exited with ${status}, expected ${EXPECTED_EXIT}")
endif()
if(DEFINED EXPECTED_STDERR AND NOT err MATCHES "${EXPECTED_STDERR}")
    message(FATAL_ERROR "stderr does not match: ${EXPECTED_STDERR}")
endif()
if(DEFINED EXPECTED_FILE)
    string(REGEX REPLACE "\n$" "" out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    list(FILTER lines EXCLUDE REGEX "^EV ")
    file(STRINGS ${EXPECTED_FILE} expected)
    if(NOT "${lines}" STREQUAL "${expected}")
        message(FATAL_ERROR "output differs\nexpected: ${expected}\nactual:   ${lines}")
    endif()
endif()
file(REMOVE_RECURSE ${APPDIR})
