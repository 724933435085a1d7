# SPDX-License-Identifier: LGPL-2.1-or-later
# An existing grabber library in place of ours: its header folder (holding tisgrabber.h) and
# its library to link (the import library tisgrabber_x64.lib of a Windows DLL, or a shared
# library elsewhere). Defines the targets the module links: tisgrabber_binding, tisgrabber_x64.
set(VXCAM_GRABBER_INCLUDE_DIR "" CACHE PATH "Folder holding the grabber library's tisgrabber.h")
set(VXCAM_GRABBER_LIBRARY "" CACHE FILEPATH "The grabber library to link: an import library (.lib) or a shared library")

if(NOT EXISTS "${VXCAM_GRABBER_INCLUDE_DIR}/tisgrabber.h")
    message(FATAL_ERROR "VXCAM_EXTERNAL_GRABBER: no tisgrabber.h in VXCAM_GRABBER_INCLUDE_DIR='${VXCAM_GRABBER_INCLUDE_DIR}'")
endif()
if(NOT EXISTS "${VXCAM_GRABBER_LIBRARY}")
    message(FATAL_ERROR "VXCAM_EXTERNAL_GRABBER: VXCAM_GRABBER_LIBRARY='${VXCAM_GRABBER_LIBRARY}' does not exist")
endif()

add_library(tisgrabber_binding INTERFACE)
target_include_directories(tisgrabber_binding INTERFACE "${VXCAM_GRABBER_INCLUDE_DIR}")

add_library(tisgrabber_x64 UNKNOWN IMPORTED)
set_target_properties(tisgrabber_x64 PROPERTIES IMPORTED_LOCATION "${VXCAM_GRABBER_LIBRARY}")
target_link_libraries(tisgrabber_x64 INTERFACE tisgrabber_binding)
