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

# A folder of CMAKE_PREFIX_PATH given relative (-DCMAKE_PREFIX_PATH=dist-msvc) is where the
# command was given, for the look-ups below and find_package alike.
if(CMAKE_PREFIX_PATH AND DEFINED ENV{PWD})
    set(_zqx_prefixes)
    foreach(dir ${CMAKE_PREFIX_PATH})
        get_filename_component(dir ${dir} ABSOLUTE BASE_DIR $ENV{PWD})
        list(APPEND _zqx_prefixes ${dir})
    endforeach()
    set(CMAKE_PREFIX_PATH ${_zqx_prefixes})
endif()
# The folder: as given, else the one an installed build remembers (beside this file, or in a
# folder of CMAKE_PREFIX_PATH), else, in the source tree, the one the script prepares.
if(NOT ZQX_MSVC_SYSROOT AND DEFINED ENV{ZQX_MSVC_SYSROOT})
    set(ZQX_MSVC_SYSROOT $ENV{ZQX_MSVC_SYSROOT})
endif()
foreach(dir ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_PREFIX_PATH})
    foreach(file ${dir}/zqx-msvc-sysroot.txt ${dir}/lib/cmake/RavuZaduve/zqx-msvc-sysroot.txt)
        if(NOT ZQX_MSVC_SYSROOT AND EXISTS ${file})
            file(STRINGS ${file} ZQX_MSVC_SYSROOT LIMIT_COUNT 1)
        endif()
    endforeach()
endforeach()
if(NOT ZQX_MSVC_SYSROOT AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../tools/msvc-sysroot.sh)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/msvc-sysroot.sh
                    OUTPUT_VARIABLE ZQX_MSVC_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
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
