# Checks that the shared library defines exactly the exported functions listed in EXPECTED:
# every Pelko_Client_* and AddPrivateHead* name in its dynamic symbol table, no more, no fewer.
#   cmake -DNM=<nm> -DLIB=<libPelkoClient.so> -DEXPECTED=<exports.txt> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIB}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed (${status}): ${errors}")
endif()

# Lines look like "000000000001a2b0 T Pelko_Client_Init"; only functions count as exports.
string(REGEX MATCHALL "[0-9a-fA-F]+ [TW] (Pelko_Client_[A-Za-z0-9_]+|AddPrivateHead1?)\n" lines "${symbols}\n")
set(actual "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [TW] ([A-Za-z0-9_]+)\n$" "\\1" name "${line}")
    list(APPEND actual ${name})
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

file(STRINGS ${EXPECTED} expected)
list(SORT expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
list(LENGTH actual actualCount)
list(LENGTH expected expectedCount)
if(missing OR extra)
    message(FATAL_ERROR "exports differ: ${actualCount} found, ${expectedCount} expected\n"
        "missing: ${missing}\nunexpected: ${extra}")
endif()
message(STATUS "${actualCount} exports, as expected")
