# SPDX-License-Identifier: LGPL-2.1-or-later
# Warnings, sanitizers, hardening and log-context paths, per compiler family: GCC and Clang here, MSVC
# for the Windows module.
set(VXCAM_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (GCC and Clang)")
option(VXCAM_WERROR "Treat compiler warnings as errors" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${VXCAM_WERROR})
option(VXCAM_THREAD_SAFETY "Check the lock annotations with Clang's thread-safety analysis, its findings errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)
    # __FILE__ in log contexts relative to the source tree, as the docs show them, wherever
    # the tree was built.
    add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
    if(VXCAM_THREAD_SAFETY)
        if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "VXCAM_THREAD_SAFETY needs Clang")
        endif()
        # The beta checks hold the lock order (acquired_before and acquired_after).
        add_compile_options(-Wthread-safety -Wthread-safety-beta -Werror=thread-safety)
    endif()
    if(VXCAM_SANITIZE)
        add_compile_options(-fsanitize=${VXCAM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
        add_link_options(-fsanitize=${VXCAM_SANITIZE})
    else()
        # Hardening, as Debian builds its packages: checked buffer calls where the optimiser
        # can see the sizes (it needs -O), and relocations read-only after an immediate bind.
        # Sanitizer builds go without: they run unoptimised and bring their own checks.
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
        add_link_options(LINKER:-z,relro LINKER:-z,now)
    endif()
elseif(MSVC)
    add_compile_options(/W4 /permissive- /Zc:__cplusplus /utf-8)
    if(VXCAM_SANITIZE)
        message(FATAL_ERROR "VXCAM_SANITIZE is for GCC and Clang builds")
    endif()
else()
    message(WARNING "no warning flags known for ${CMAKE_CXX_COMPILER_ID}")
endif()
