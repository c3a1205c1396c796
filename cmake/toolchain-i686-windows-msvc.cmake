# Cross-build for 32-bit Windows in the Microsoft C++ ABI: Debian's clang for
# i686-pc-windows-msvc and lld-link, against Wine's C runtime and Windows headers and import
# libraries (ucrtbase.dll at run time) and a libc++ built for that ABI. What a Microsoft toolchain
# would bring beyond that (libc++, the start-up code, zlib, libcrypto, and the compilers with
# their options: bin/zqx-clang, bin/zqx-clang++) is in the folder tools/msvc-sysroot.sh prepares
# and prints: pass it as ZQX_MSVC_SYSROOT (or in the environment). A copy of this file installed
# with the library finds the folder the library was built with (zqx-msvc-sysroot.txt beside it).
# ctest runs the programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

if(NOT ZQX_MSVC_SYSROOT)
    if(DEFINED ENV{ZQX_MSVC_SYSROOT})
        set(ZQX_MSVC_SYSROOT $ENV{ZQX_MSVC_SYSROOT})
    elseif(EXISTS ${CMAKE_CURRENT_LIST_DIR}/zqx-msvc-sysroot.txt)
        file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/zqx-msvc-sysroot.txt ZQX_MSVC_SYSROOT LIMIT_COUNT 1)
    endif()
endif()
set(ZQX_MSVC_SYSROOT "${ZQX_MSVC_SYSROOT}" CACHE PATH
    "What the Microsoft-ABI build links (tools/msvc-sysroot.sh prints it)")
if(NOT ZQX_MSVC_SYSROOT OR NOT EXISTS ${ZQX_MSVC_SYSROOT}/bin/zqx-clang++)
    message(FATAL_ERROR "ZQX_MSVC_SYSROOT (\"${ZQX_MSVC_SYSROOT}\") is not a folder that "
                        "tools/msvc-sysroot.sh made: run it and pass what it prints")
endif()
# The checks CMake compiles with this file see the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZQX_MSVC_SYSROOT ZQX_MSVC_BOOTSTRAP)

set(CMAKE_C_COMPILER ${ZQX_MSVC_SYSROOT}/bin/zqx-clang)
set(CMAKE_CXX_COMPILER ${ZQX_MSVC_SYSROOT}/bin/zqx-clang++)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt)
# The runtime is ucrtbase.dll whatever CMake would choose for the Microsoft compiler.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
if(ZQX_MSVC_BOOTSTRAP)
    # Making the folder itself: nothing links yet, nor need the checks CMake compiles.
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
endif()

set(CMAKE_FIND_ROOT_PATH ${ZQX_MSVC_SYSROOT})
# The folders of CMAKE_PREFIX_PATH are roots of their own: a host finds an installed build with
# -DCMAKE_PREFIX_PATH=<folder> alone.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_ROOT ${ZQX_MSVC_SYSROOT})
set(ZLIB_LIBRARY ${ZQX_MSVC_SYSROOT}/lib/zlib.lib)
set(ZLIB_INCLUDE_DIR ${ZQX_MSVC_SYSROOT}/include)
set(OPENSSL_ROOT_DIR ${ZQX_MSVC_SYSROOT})
set(OPENSSL_INCLUDE_DIR ${ZQX_MSVC_SYSROOT}/include)
set(OPENSSL_CRYPTO_LIBRARY ${ZQX_MSVC_SYSROOT}/lib/libcrypto.lib)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

# The programs run under wine in a prefix of the build's own (see the mingw toolchain file).
find_program(ZQX_WINE wine)
if(ZQX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                                      ${ZQX_WINE})
endif()
