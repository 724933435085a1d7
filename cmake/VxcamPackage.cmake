# SPDX-License-Identifier: LGPL-2.1-or-later
# What an install holds beyond the targets' own rules: the CMake package with its version, the
# pkg-config file, the manual page and completion of vxcam, the documentation, and the Debian
# packages that CPack builds from the install: libvxcamera1 (the module and the grabber library),
# vxcam (the tool) and libvxcamera-dev (headers, CMake and pkg-config files).
include(CMakePackageConfigHelpers)
set(VXCAM_MAINTAINER "vxcamera developers <vxcamera@users.noreply.example.org>")

install(EXPORT vxcameraTargets NAMESPACE vxcamera:: DESTINATION ${VXCAM_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(cmake/vxcameraConfig.cmake.in ${PROJECT_BINARY_DIR}/vxcameraConfig.cmake
    INSTALL_DESTINATION ${VXCAM_INSTALL_CMAKEDIR} PATH_VARS VXCAM_INSTALL_MODULEDIR)
# The contract's table order and field offsets hold within one major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vxcameraConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vxcameraConfig.cmake ${PROJECT_BINARY_DIR}/vxcameraConfigVersion.cmake
    DESTINATION ${VXCAM_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config file names the prefix it is installed under, so it is written at install time:
# `cmake --install --prefix P` and the package under /usr both get plain paths.
set(VXCAM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(VXCAM_PC_PREFIX "@VXCAM_PC_PREFIX@")
configure_file(cmake/vxcamera.pc.in ${PROJECT_BINARY_DIR}/vxcamera.pc.in @ONLY)
install(CODE "
    set(VXCAM_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/vxcamera.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/vxcamera.pc\" @ONLY)
    file(INSTALL \"${PROJECT_BINARY_DIR}/pkgconfig/vxcamera.pc\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VXCAM_PC_DIR}\")
    " COMPONENT dev)

# The documentation keeps the source tree's layout, so its relative links hold installed.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
file(GLOB doc_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT tool)

if(TARGET vxcam)
    include(cmake/VxcamManual.cmake)
    include(cmake/VxcamDocChecks.cmake)
endif()

# The Debian packages hold our Linux library; a module built against another one is installed
# beside that library by its own means.
if(VXCAM_EXTERNAL_GRABBER OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# Each Debian package carries its copyright and changelog in its own documentation folder.
configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
set(VXCAM_DEB_NAME_runtime libvxcamera${PROJECT_VERSION_MAJOR})
set(VXCAM_DEB_NAME_tool vxcam)
set(VXCAM_DEB_NAME_dev libvxcamera-dev)
foreach(component runtime tool dev)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VXCAM_DEB_NAME_${component}} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime tool dev)
set(CPACK_PACKAGE_NAME vxcamera)
set(CPACK_PACKAGE_VENDOR vxcamera)
set(CPACK_PACKAGE_CONTACT "${VXCAM_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(same_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VXCAM_DEB_NAME_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "GigE Vision camera module vxCam_120d for machine-vision hosts
The camera module vxCam_120d.so, which a machine-vision host loads by path to
drive GigE Vision cameras, and the grabber library libtisgrabber_x64 on
Aravis 0.8 that it uses, both in the private folder vxcamera.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${VXCAM_DEB_NAME_tool})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${VXCAM_DEB_NAME_runtime} ${same_version}")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "host tool for the GigE Vision camera module vxCam_120d
vxcam loads the camera module vxCam_120d as a host does: it lists devices,
streams one in a trigger mode and reports the frames, shows live frames in a
window, and runs a demo on simulated GigE Vision cameras.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VXCAM_DEB_NAME_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The headers and the CMake and pkg-config files require Qt 5 Core's.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VXCAM_DEB_NAME_runtime} ${same_version}, qtbase5-dev (>= 5.15)")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS ${VXCAM_DEB_NAME_tool})
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files for the GigE Vision camera module vxCam_120d
The headers of the camera contract that a host of vxCam_120d compiles against,
and those of the grabber library tisgrabber_x64, with the CMake package
vxcamera and the pkg-config file vxcamera.pc.")

# dpkg-shlibdeps names Debian's packages of the libraries the binaries link (Qt 5 Core, Gui and
# Widgets, Aravis, GLib, the C and C++ run times); our grabber library is in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VXCAM_INSTALL_MODULEDIR})
set(CPACK_STRIP_FILES ON)
include(CPack)
