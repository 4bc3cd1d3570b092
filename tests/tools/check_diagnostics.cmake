# Checks that the library, the program and the stand-ins say what they have to say through their
# logging categories (qCDebug, qCWarning, ... under "pelko.*", "tarvo", "devsim"): no plain qDebug,
# qWarning, printf, std::cout or std::cerr in core/, gui/ or platform/. A program of its own (a
# file with main) prints its own output. The program's pages reach the library through its facade
# (gui/app) only: no Pelko_Client_ call elsewhere in gui/.
#   cmake -DSOURCE_DIR=<the source tree> -P check_diagnostics.cmake
set(plain
    "(^|[^A-Za-z0-9_])q(Debug|Info|Warning|Critical)[ ]*\\("
    "(^|[^A-Za-z0-9_])(printf|puts|perror)[ ]*\\("
    "(^|[^A-Za-z0-9_])(fprintf|vfprintf|fputs)[ ]*\\([ ]*(stderr|stdout)"
    "std::(cout|cerr|clog)")
set(libraryCall "(^|[^A-Za-z0-9_])Pelko_Client_[A-Za-z0-9_]+[ ]*\\(")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.c
    ${SOURCE_DIR}/gui/*.cpp ${SOURCE_DIR}/gui/*.h
    ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.c)

set(failures "")
set(count 0)
foreach(source IN LISTS sources)
    file(READ ${SOURCE_DIR}/${source} text)
    if(text MATCHES "(^|\n)int main[ ]*\\(")
        continue()
    endif()
    set(patterns ${plain})
    if(source MATCHES "^gui/" AND NOT source MATCHES "^gui/app/")
        list(APPEND patterns "${libraryCall}")
    endif()
    # Lines one by one, so that each finding names its line; comments are not code.
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*(//|\\*)")
            continue()
        endif()
        foreach(pattern IN LISTS patterns)
            if(line MATCHES "${pattern}")
                string(STRIP "${line}" shown)
                string(APPEND failures "${source}:${number}: ${shown}\n")
                math(EXPR count "${count} + 1")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${count} plain diagnostic or direct library call(s):\n${failures}")
endif()
list(LENGTH sources checked)
message(STATUS "${checked} files say what they say through their logging categories")
