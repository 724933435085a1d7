# What an install holds beyond the targets' own rules: the CMake package with its version,
# the pkg-config file of the contract, and the Debian package that CPack builds from the install.
include(CMakePackageConfigHelpers)

install(EXPORT vxcameraTargets NAMESPACE vxcamera:: DESTINATION ${VXCAM_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/vxcameraConfig.cmake.in ${PROJECT_BINARY_DIR}/vxcameraConfig.cmake
    INSTALL_DESTINATION ${VXCAM_INSTALL_CMAKEDIR})
# The contract's table order and field offsets hold within one major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vxcameraConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vxcameraConfig.cmake ${PROJECT_BINARY_DIR}/vxcameraConfigVersion.cmake
    DESTINATION ${VXCAM_INSTALL_CMAKEDIR})

# Relative to its own folder, so an installed tree works wherever it is unpacked.
set(VXCAM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VXCAM_PC_PREFIX_FROM_PCDIR /${VXCAM_PC_DIR} /)
string(REGEX REPLACE "/$" "" VXCAM_PC_PREFIX_FROM_PCDIR "${VXCAM_PC_PREFIX_FROM_PCDIR}")
configure_file(cmake/vxcamera.pc.in ${PROJECT_BINARY_DIR}/vxcamera.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vxcamera.pc DESTINATION ${VXCAM_PC_DIR})

install(FILES README.md docs/vxcam.md docs/tisgrabber.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package holds our Linux library; a module built against another one is
# installed beside that library by its own means.
if(VXCAM_EXTERNAL_GRABBER OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxcamera)
set(CPACK_PACKAGE_VENDOR vxcamera)
set(CPACK_PACKAGE_CONTACT "vxcamera developers <vxcamera@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GigE Vision camera module vxCam_120d for machine-vision hosts, on Aravis")
set(CPACK_PACKAGE_DESCRIPTION "The camera module vxCam_120d.so, its grabber library libtisgrabber_x64.so on Aravis 0.8, the host tool vxcam, and the headers and CMake and pkg-config files a host builds against.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# dpkg-shlibdeps names Debian's packages of the libraries the binaries link (Qt 5 Core and
# Gui, Aravis, GLib, the C and C++ run times); our grabber library is found in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VXCAM_INSTALL_MODULEDIR})
set(CPACK_STRIP_FILES ON)
include(CPack)
