# Checks that each core folder sees the headers of the folders it declares below it and no others:
# one header per case is preprocessed with the include paths the folder's library compiles with.
#   cmake -DCXX=<compiler> -DLAYERS=<build>/layers -DPUBLIC_HEADER_DIR=<core/api/include>
#         -DQT_INCLUDES=<Qt Core include folders, separated by |> -P check_layers.cmake
# Each case: layer|header|seen or hidden.
set(cases
    "base|core/base/ModuleMessage.h|seen"
    "base|core/stores/RecordingRecords.h|hidden"
    "base|core/api/SessionRegistry.h|hidden"
    "stores|core/base/ModuleMessage.h|seen"
    "stores|core/api/SessionRegistry.h|hidden"
    "stores|core/engine/ProcessBase.h|hidden"
    "stores|core/connectors/ConnectorRecords.h|hidden"
    "media|core/base/ModuleMessage.h|seen"
    "media|core/connectors/ConnectorRecords.h|hidden"
    "media|core/api/SessionRegistry.h|hidden"
    "connectors|core/connectors/ConnectorRecords.h|seen"
    "connectors|core/engine/DeviceRuntime.h|hidden"
    "connectors|core/media/DecodeChannel.h|hidden"
    "connectors|core/api/SessionRegistry.h|hidden"
    "engine|core/connectors/ConnectorRecords.h|seen"
    "engine|core/api/ClientContext.h|hidden"
    "api|core/connectors/ConnectorRecords.h|seen")

string(REPLACE "|" ";" qtIncludes "${QT_INCLUDES}")
set(qtFlags "")
foreach(dir IN LISTS qtIncludes)
    list(APPEND qtFlags -isystem ${dir})
endforeach()

set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 layer)
    list(GET fields 1 header)
    list(GET fields 2 expected)
    file(WRITE ${LAYERS}/probe-${layer}.cpp "#include \"${header}\"\n")
    execute_process(
        COMMAND ${CXX} -std=c++17 -E -o /dev/null -I${LAYERS}/${layer} -I${PUBLIC_HEADER_DIR}
                ${qtFlags} -fPIC
                ${LAYERS}/probe-${layer}.cpp
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expected STREQUAL "seen" AND NOT status EQUAL 0)
        string(APPEND failures "${layer} should see ${header}:\n${err}\n")
    elseif(expected STREQUAL "hidden")
        if(status EQUAL 0)
            string(APPEND failures "${layer} should not see ${header}\n")
        elseif(NOT err MATCHES "${header}: No such file")
            string(APPEND failures "${layer} including ${header} failed for another reason:\n${err}\n")
        endif()
    endif()
    file(REMOVE ${LAYERS}/probe-${layer}.cpp)
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
list(LENGTH cases count)
message(STATUS "${count} layer cases as expected")
