# SPDX-License-Identifier: LGPL-2.1-or-later
# The manual page vxcam(1) and the bash completion of vxcam, generated from the tool's own help
# at build time so that they follow it, and the tests that they name every command and option.
find_program(VXCAM_HELP2MAN help2man REQUIRED)

set(VXCAM_MANUAL_DIR ${PROJECT_BINARY_DIR}/manual)
set(installed_module ${CMAKE_INSTALL_PREFIX}/${VXCAM_INSTALL_MODULEDIR}/vxCam_120d.so)
add_custom_command(OUTPUT ${VXCAM_MANUAL_DIR}/vxcam.1 ${VXCAM_MANUAL_DIR}/vxcam.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VXCAM_MANUAL_DIR}
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/vxcam-manual.sh $<TARGET_FILE:vxcam> ${installed_module}
        ${CMAKE_INSTALL_FULL_DOCDIR} ${VXCAM_MANUAL_DIR}/vxcam.1
    COMMAND gzip -9 -n -k -f ${VXCAM_MANUAL_DIR}/vxcam.1
    DEPENDS vxcam ${PROJECT_SOURCE_DIR}/cmake/vxcam-manual.sh ${PROJECT_SOURCE_DIR}/cmake/vxcam-manual.h2m
        ${PROJECT_SOURCE_DIR}/cmake/vxcamhelp.sh
    COMMENT "Generating the manual page vxcam(1) from vxcam --help"
    VERBATIM)
add_custom_command(OUTPUT ${VXCAM_MANUAL_DIR}/vxcam.bash
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VXCAM_MANUAL_DIR}
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/vxcam-completion.sh $<TARGET_FILE:vxcam> ${VXCAM_MANUAL_DIR}/vxcam.bash
    DEPENDS vxcam ${PROJECT_SOURCE_DIR}/cmake/vxcam-completion.sh ${PROJECT_SOURCE_DIR}/cmake/vxcamhelp.sh
    COMMENT "Generating the bash completion of vxcam from vxcam --help"
    VERBATIM)
add_custom_target(vxcam_manual ALL DEPENDS ${VXCAM_MANUAL_DIR}/vxcam.1.gz ${VXCAM_MANUAL_DIR}/vxcam.bash)

install(FILES ${VXCAM_MANUAL_DIR}/vxcam.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
install(FILES ${VXCAM_MANUAL_DIR}/vxcam.bash RENAME vxcam
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT tool)

add_test(NAME ManualPageNamesEveryCommandAndOption
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_manual.sh $<TARGET_FILE:vxcam> ${VXCAM_MANUAL_DIR}/vxcam.1)
add_test(NAME BashCompletionOffersEveryCommandAndOption
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_completion.sh $<TARGET_FILE:vxcam> ${VXCAM_MANUAL_DIR}/vxcam.bash)
set_tests_properties(ManualPageNamesEveryCommandAndOption BashCompletionOffersEveryCommandAndOption
    PROPERTIES LABELS unit)
