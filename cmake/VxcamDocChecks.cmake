# SPDX-License-Identifier: LGPL-2.1-or-later
# The checks that the documentation's examples hold against the built tool: the README's demo
# transcript and the JSON example of docs/vxcam.md, each by a run of `vxcam demo`.
add_test(NAME ReadmeDemoTranscriptHolds
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_transcript.sh $<TARGET_FILE:vxcam>
        ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doccheck/transcript)
add_test(NAME VxcamJsonExampleHasTheShapeOfARealDocument
    COMMAND ${CMAKE_COMMAND} -DVXCAM=$<TARGET_FILE:vxcam> -DDOC=${PROJECT_SOURCE_DIR}/docs/vxcam.md
        -DWORK=${PROJECT_BINARY_DIR}/doccheck/json -P ${PROJECT_SOURCE_DIR}/tests/docs/check_json_example.cmake)
set_tests_properties(ReadmeDemoTranscriptHolds VxcamJsonExampleHasTheShapeOfARealDocument
    PROPERTIES LABELS e2e)
