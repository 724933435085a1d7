# Lets a host find the camera contract with find_package(vxcamera) and link vxcamera::contract.
include(CMakeFindDependencyMacro)
find_dependency(Qt5 COMPONENTS Core)
include("${CMAKE_CURRENT_LIST_DIR}/vxcameraTargets.cmake")
