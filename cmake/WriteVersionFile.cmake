# Writes the program's version.txt from its template: the project's version, the number of commits
# as the build number and the date of the last commit as the release date (today and 0 outside a
# git checkout). Run at every build; the file changes only when a value does.
#   cmake -DSOURCE_DIR=<tree> -DTEMPLATE=<in> -DOUTPUT=<file> -DVERSION=<x.y.z> -P WriteVersionFile.cmake
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 VERSION_MAJOR)
list(GET parts 1 VERSION_MINOR)
list(GET parts 2 VERSION_PATCH)
set(BUILD_NUMBER 0)
string(TIMESTAMP RELEASE_DATE "%Y%m%d")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE count RESULT_VARIABLE count_result OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd --date=format:%Y%m%d
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE date RESULT_VARIABLE date_result OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(count_result EQUAL 0 AND count MATCHES "^[0-9]+$")
        set(BUILD_NUMBER ${count})
    endif()
    if(date_result EQUAL 0 AND date MATCHES "^[0-9]+$")
        set(RELEASE_DATE ${date})
    endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
