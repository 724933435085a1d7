# SPDX-License-Identifier: LGPL-2.1-or-later
# The JSON example of docs/vxcam.md has the shape of a real `vxcam demo --json` document: the
# same keys at the same places, with values of the same JSON types.
#   cmake -DVXCAM=... -DDOC=docs/vxcam.md -DWORK=DIR -P check_json_example.cmake

# json_shape(JSON OUT PATH...): "path: TYPE" for every value under PATH, one list entry each.
function(json_shape json out)
    string(JSON type TYPE "${json}" ${ARGN})
    list(JOIN ARGN "." where)
    set(shape "${where}: ${type}")
    if(type STREQUAL "OBJECT" OR type STREQUAL "ARRAY")
        string(JSON count LENGTH "${json}" ${ARGN})
        if(count GREATER 0)
            math(EXPR last "${count} - 1")
            foreach(i RANGE ${last})
                set(member ${i})
                if(type STREQUAL "OBJECT")
                    string(JSON member MEMBER "${json}" ${ARGN} ${i})
                endif()
                json_shape("${json}" inner ${ARGN} ${member})
                list(APPEND shape ${inner})
            endforeach()
        endif()
    endif()
    set(${out} ${shape} PARENT_SCOPE)
endfunction()

file(READ "${DOC}" doc)
string(FIND "${doc}" "## JSON output" at)
string(SUBSTRING "${doc}" ${at} -1 doc)
if(NOT doc MATCHES "```json\n(.*)")
    message(FATAL_ERROR "${DOC}: no json example under JSON output")
endif()
set(example "${CMAKE_MATCH_1}")
string(FIND "${example}" "\n```" end)
string(SUBSTRING "${example}" 0 ${end} example)

file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${VXCAM}" --quiet demo --json --output-dir "${WORK}"
    OUTPUT_VARIABLE actual ERROR_VARIABLE log RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vxcam demo --json failed (${rc}):\n${log}")
endif()

json_shape("${example}" documented)
json_shape("${actual}" real)
set(missing ${real})
list(REMOVE_ITEM missing ${documented})
set(stale ${documented})
list(REMOVE_ITEM stale ${real})
if(missing OR stale)
    list(JOIN missing "\n  " missing)
    list(JOIN stale "\n  " stale)
    message(FATAL_ERROR "the example in ${DOC} differs from a real document\n"
        "real, not in the example:\n  ${missing}\nin the example, not real:\n  ${stale}")
endif()
list(LENGTH real values)
message(STATUS "the example has the shape of a real document: ${values} values")
