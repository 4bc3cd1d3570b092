# Build helpers: a folder is a target. Warnings, visibility, sanitizers and labels live here only.

# Every folder named must exist: a missing one is a mistake in the list, not a part to skip.
function(pelko_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
            message(FATAL_ERROR "${dir} is listed in CMakeLists.txt but has no CMakeLists.txt")
        endif()
        add_subdirectory(${dir})
    endforeach()
endfunction()

# Thread-checker builds: every program of the tree carries the suppressions of
# tests/support/tsan.supp (reports inside Qt and the C library, each with its reason there), so a
# program run by hand is checked as CTest checks it, and the file is the one place for them.
if(PELKO_SANITIZE STREQUAL "thread")
    set(PELKO_TSAN_SUPPRESSIONS_FILE ${CMAKE_SOURCE_DIR}/tests/support/tsan.supp)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PELKO_TSAN_SUPPRESSIONS_FILE})
    file(READ ${PELKO_TSAN_SUPPRESSIONS_FILE} PELKO_TSAN_SUPPRESSIONS)
    set(PELKO_TSAN_OPTIONS "die_after_fork=0")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/TsanSuppressions.cpp.in
        ${CMAKE_BINARY_DIR}/generated/TsanSuppressions.cpp @ONLY)
    # Widget programs: every thread of ours hands its work to Qt's event machinery (queued signals,
    # posted events, the accessibility bridge's D-Bus thread), which Qt orders through its
    # futex-based mutexes, unseen by the checker when Qt is not built for it. The memory Qt moves
    # and frees inside its own libraries on those paths then reads as races wholly inside Qt, with
    # frames that have no names a suppression could match (reproducers: tests/support/tsan/
    # repro_posting.cpp and repro_dbus_bridge.cpp, run with and without this option). The checker
    # still sees every access the code of this tree makes; it stops counting the allocations and
    # copies that Qt's libraries make themselves.
    set(PELKO_TSAN_WIDGET_OPTIONS "${PELKO_TSAN_OPTIONS}:ignore_noninstrumented_modules=1")
    set(PELKO_TSAN_OPTIONS "${PELKO_TSAN_WIDGET_OPTIONS}")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/TsanSuppressions.cpp.in
        ${CMAKE_BINARY_DIR}/generated/TsanSuppressionsWidgets.cpp @ONLY)
endif()

# The suppressions of a thread-checker build go into every program (not into libraries: one
# definition per process), and so do the one-thread painting of cmake/TsanQtPainting.cpp and the
# thread-end marks of cmake/TsanQtThreadEnd.cpp. WIDGETS: a program of widgets, with the checker
# options above.
function(pelko_add_sanitizer_suppressions target)
    cmake_parse_arguments(ARG "WIDGETS" "" "" ${ARGN})
    if(PELKO_SANITIZE STREQUAL "thread")
        set(generated ${CMAKE_BINARY_DIR}/generated/TsanSuppressions.cpp)
        if(ARG_WIDGETS)
            set(generated ${CMAKE_BINARY_DIR}/generated/TsanSuppressionsWidgets.cpp)
        endif()
        target_sources(${target} PRIVATE ${generated}
            ${CMAKE_SOURCE_DIR}/cmake/TsanQtPainting.cpp ${CMAKE_SOURCE_DIR}/cmake/TsanQtThreadEnd.cpp)
        target_link_libraries(${target} PRIVATE Qt6::Core pelko_threadend)
    endif()
endfunction()

# Whether a program built from these dependencies or with these labels shows widgets.
function(pelko_is_widget_program out)
    set(found FALSE)
    foreach(item IN LISTS ARGN)
        if(item STREQUAL "Qt6::Widgets" OR item STREQUAL "gui" OR item STREQUAL "display"
           OR item MATCHES "^gui_" OR item STREQUAL "tarvo_program")
            set(found TRUE)
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test time limits stretch under the thread checker, which runs the code several times slower:
# out = seconds, scaled for this build.
function(pelko_scaled_timeout out seconds)
    if(PELKO_SANITIZE STREQUAL "thread")
        math(EXPR seconds "${seconds} * 4")
    endif()
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# Tests made with plain add_test get, at the end of their folder, what pelko_add_test gives its
# own: the stretched time limit and a sanitizer build's leak suppressions. The tests that
# pelko_add_test made are listed in the global property PELKO_HOUSE_TESTS and left alone.
function(pelko_scale_plain_tests)
    get_directory_property(tests TESTS)
    get_property(houseTests GLOBAL PROPERTY PELKO_HOUSE_TESTS)
    foreach(test IN LISTS tests)
        if(test IN_LIST houseTests)
            continue()
        endif()
        get_test_property(${test} TIMEOUT timeout)
        if(timeout)
            pelko_scaled_timeout(timeout ${timeout})
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
        if(PELKO_SANITIZE STREQUAL "address")
            get_test_property(${test} ENVIRONMENT env)
            if(NOT env)
                set(env "")
            endif()
            if(NOT env MATCHES "LSAN_OPTIONS=")
                list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
                set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
            endif()
        endif()
    endforeach()
endfunction()

# Once per folder that builds anything with these helpers: its plain tests are scaled when the
# folder's CMakeLists.txt has run to its end.
function(pelko_defer_plain_test_scaling)
    get_directory_property(deferred PELKO_PLAIN_TESTS_DEFERRED)
    if(NOT deferred)
        set_directory_properties(PROPERTIES PELKO_PLAIN_TESTS_DEFERRED ON)
        cmake_language(DEFER CALL pelko_scale_plain_tests)
    endif()
endfunction()

function(pelko_apply_common target)
    pelko_defer_plain_test_scaling()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(PELKO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(PELKO_SANITIZE STREQUAL "address")
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    elseif(PELKO_SANITIZE STREQUAL "thread")
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    # Every target includes from the top of the tree: #include "core/api/SessionRegistry.h". The
    # core's own layers see less (pelko_add_core_layer).
    get_target_property(layer ${target} PELKO_CORE_LAYER)
    if(NOT layer)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
endfunction()

# The include root of a core layer: a folder in the build tree that holds symbolic links to the
# layer's own folder, the core folders it declares below it and platform/, so that
# #include "core/base/X.h" keeps its form and an include of any other core folder is not found.
function(pelko_layer_include_root out layer)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/core)
    foreach(folder IN LISTS ARGN)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${folder} ${root}/core/${folder} SYMBOLIC)
    endforeach()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform ${root}/platform SYMBOLIC)
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# The include root of the stand-ins' users: platform/ only.
function(pelko_platform_include_root out)
    set(root ${CMAKE_BINARY_DIR}/layers/platform-users)
    if(NOT EXISTS ${root}/platform)
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform ${root}/platform SYMBOLIC)
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# pelko_add_library(name [STATIC|SHARED] SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...]
#                   [PUBLIC_INCLUDES ...])
# Core libraries must never list Qt6::Widgets; the check below refuses it.
function(pelko_add_library name)
    cmake_parse_arguments(ARG "STATIC;SHARED" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS;PUBLIC_INCLUDES" ${ARGN})
    set(kind STATIC)
    if(ARG_SHARED)
        set(kind SHARED)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    pelko_apply_common(${name})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^(core|platform)/" AND "Qt6::Widgets" IN_LIST ARG_DEPENDS)
        message(FATAL_ERROR "${name}: core and platform libraries must not link Qt Widgets")
    endif()
    # A stand-in's users see platform/ through it, not the whole tree, so linking one does not
    # open the core's other folders to a core layer.
    if(rel MATCHES "^platform/")
        pelko_platform_include_root(root)
        target_include_directories(${name} PUBLIC ${root} ${ARG_PUBLIC_INCLUDES})
    else()
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ARG_PUBLIC_INCLUDES})
    endif()
    if(ARG_DEPENDS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    endif()
    if(ARG_PRIVATE_DEPENDS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
    endif()
endfunction()

# pelko_add_core_layer(name LAYER folder [BELOW folders...] SOURCES ... [DEPENDS ...])
# One folder of the core as a static library. It sees the headers of its own folder, of the core
# folders named in BELOW, of platform/ and the public header, nothing else of the core: an include
# that goes the wrong way does not build. DEPENDS names the libraries of the folders below.
function(pelko_add_core_layer name)
    cmake_parse_arguments(ARG "" "LAYER" "BELOW;SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PELKO_CORE_LAYER ${ARG_LAYER})
    pelko_apply_common(${name})
    if("Qt6::Widgets" IN_LIST ARG_DEPENDS)
        message(FATAL_ERROR "${name}: core and platform libraries must not link Qt Widgets")
    endif()
    pelko_layer_include_root(root ${ARG_LAYER} ${ARG_LAYER} ${ARG_BELOW})
    target_include_directories(${name} PUBLIC ${root} ${CMAKE_SOURCE_DIR}/core/api/include)
    if(ARG_DEPENDS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    endif()
endfunction()

# pelko_add_executable(name SOURCES ... [DEPENDS ...])
function(pelko_add_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    pelko_apply_common(${name})
    pelko_is_widget_program(widgets ${ARG_DEPENDS})
    if(widgets)
        pelko_add_sanitizer_suppressions(${name} WIDGETS)
    else()
        pelko_add_sanitizer_suppressions(${name})
    endif()
    if(ARG_DEPENDS)
        target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    endif()
endfunction()

# pelko_add_test(name SOURCES ... [DEPENDS ...] [LABELS ...] [TIMEOUT seconds] [QTEST] [WHOLE])
# GoogleTest programs get one CTest entry per test case, each run in its own process; every case
# gets a fresh temporary application directory (tests/support/test_main.cpp), so a program also
# passes run whole as one process; WHOLE adds the CTest entry <name>_as_one_process that runs it so,
# for programs whose cases once shared state through the process. QTEST programs are
# Qt Test programs for widgets, run with the offscreen platform.
function(pelko_add_test name)
    cmake_parse_arguments(ARG "QTEST;WHOLE" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
    if(NOT ARG_SOURCES)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # The thread checker runs the code several times slower: CTest's limits stretch with the waits.
    pelko_scaled_timeout(ARG_TIMEOUT ${ARG_TIMEOUT})
    pelko_scaled_timeout(wholeTimeout 900)
    add_executable(${name} ${ARG_SOURCES})
    pelko_apply_common(${name})
    pelko_is_widget_program(widgets ${ARG_DEPENDS} ${ARG_LABELS})
    if(widgets)
        pelko_add_sanitizer_suppressions(${name} WIDGETS)
    else()
        pelko_add_sanitizer_suppressions(${name})
    endif()
    # Waits in tests stretch their deadlines by this much under a sanitizer (tests/support/Wait.h).
    if(PELKO_SANITIZE STREQUAL "thread")
        target_compile_definitions(${name} PRIVATE PELKO_TEST_DEADLINE_SCALE=8)
    elseif(PELKO_SANITIZE STREQUAL "address")
        target_compile_definitions(${name} PRIVATE PELKO_TEST_DEADLINE_SCALE=3)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen")
    if(PELKO_SANITIZE STREQUAL "address")
        # Leaks inside third-party libraries only, each with its reason in the file.
        list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
    endif()
    # A list of labels (or settings) must reach set_tests_properties as one argument.
    string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
    string(REPLACE ";" "\\;" discoveredEnv "${env}")
    if(ARG_QTEST)
        target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_property(GLOBAL APPEND PROPERTY PELKO_HOUSE_TESTS ${name})
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "${env}")
    else()
        target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} pelko_test_main GTest::gtest GTest::gmock)
        # Parameter values are not printed into test names: their bytes change from build to
        # build, and ctest -R / --rerun-failed need names that stay put.
        gtest_discover_tests(${name}
            NO_PRETTY_VALUES
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${discoveredEnv}")
        if(ARG_WHOLE)
            add_test(NAME ${name}_as_one_process COMMAND ${name})
            set_property(GLOBAL APPEND PROPERTY PELKO_HOUSE_TESTS ${name}_as_one_process)
            set_tests_properties(${name}_as_one_process PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${wholeTimeout}
                ENVIRONMENT "${env}")
        endif()
    endif()
endfunction()

# pelko_add_desktop_variants(test COMMAND program [args ...] [TIMEOUT seconds])
# The tests of stacking, focus and always-on-top run on a 1920x1080 X server of their own
# (tests/support/OwnDesktop.h): as added (the same command), on the bare server, and again under
# each window manager users have, as "<test>_desktop" (openbox) and "<test>_desktop_<manager>"
# (the others; "marco" runs with its compositor on), so that `ctest -R desktop` runs every such test under each of them. The test's own
# name must not hold "desktop".
set(PELKO_DESKTOP_WINDOW_MANAGERS openbox metacity icewm jwm marco)
function(pelko_add_desktop_variants test)
    cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
    if(test MATCHES "desktop")
        message(FATAL_ERROR "${test}: the bare server's run must not be named like the window manager's")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    pelko_scaled_timeout(ARG_TIMEOUT ${ARG_TIMEOUT})
    get_test_property(${test} ENVIRONMENT env)
    if(NOT env)
        set(env "")
    endif()
    list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
    list(APPEND env "QT_QPA_PLATFORM=xcb" "PELKO_TEST_SCREEN_SIZE=1920x1080x24")
    # Each brings an X server, a window manager and the whole program: they take turns with one
    # another, not with the rest of the suite.
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" LABELS display TIMEOUT ${ARG_TIMEOUT}
        RESOURCE_LOCK own_desktop)
    foreach(manager IN LISTS PELKO_DESKTOP_WINDOW_MANAGERS)
        set(name ${test}_desktop_${manager})
        if(manager STREQUAL "openbox")
            set(name ${test}_desktop)
        endif()
        set(managed ${env} "PELKO_TEST_WINDOW_MANAGER=${manager}")
        add_test(NAME ${name} COMMAND ${ARG_COMMAND})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${managed}" LABELS "display;desktop"
            TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK own_desktop)
    endforeach()
endfunction()
