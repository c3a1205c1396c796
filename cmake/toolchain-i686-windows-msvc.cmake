# Cross-build for 32-bit Windows in the Microsoft C++ ABI: Debian's clang for
# i686-pc-windows-msvc and lld-link, against Wine's C runtime and Windows headers and import
# libraries (ucrtbase.dll at run time) and a libc++ built for that ABI. Everything else a
# Microsoft toolchain would bring (libc++, the start-up code, zlib, libcrypto) is in the folder
# tools/msvc-sysroot.sh prepares and prints: pass it as ZQX_MSVC_SYSROOT (or in the environment).
# An installed copy of this file remembers the folder the library was built with.
# ctest runs the programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZQX_MSVC_TRIPLET i686-pc-windows-msvc)

if(NOT ZQX_MSVC_SYSROOT)
    if(DEFINED ENV{ZQX_MSVC_SYSROOT})
        set(ZQX_MSVC_SYSROOT $ENV{ZQX_MSVC_SYSROOT})
    elseif(EXISTS ${CMAKE_CURRENT_LIST_DIR}/zqx-msvc-sysroot.txt)
        file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/zqx-msvc-sysroot.txt ZQX_MSVC_SYSROOT LIMIT_COUNT 1)
    endif()
endif()
set(ZQX_MSVC_SYSROOT "${ZQX_MSVC_SYSROOT}" CACHE PATH
    "What the Microsoft-ABI build links (tools/msvc-sysroot.sh prints it)")
if(NOT ZQX_MSVC_SYSROOT OR NOT EXISTS ${ZQX_MSVC_SYSROOT}/include/zqx_msvc_compat.h)
    message(FATAL_ERROR "ZQX_MSVC_SYSROOT (\"${ZQX_MSVC_SYSROOT}\") is not a folder that "
                        "tools/msvc-sysroot.sh made: run it and pass what it prints")
endif()
# The checks CMake compiles with this file see the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZQX_MSVC_SYSROOT ZQX_MSVC_BOOTSTRAP)

find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-14 llvm-rc REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt-14 llvm-mt)
set(CMAKE_C_COMPILER_TARGET ${ZQX_MSVC_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${ZQX_MSVC_TRIPLET})

set(ZQX_WINE_INCLUDE /usr/include/wine/wine)
set(ZQX_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
# The Microsoft compiler's dialect and language level; doubles in SSE2 registers as in the other
# Windows build. The compat header fills the gaps Wine's runtime headers leave.
set(_zqx_c_flags "-fms-extensions -fms-compatibility -fms-compatibility-version=19.29 -msse2 \
-mfpmath=sse -nostdlibinc -isystem ${ZQX_MSVC_SYSROOT}/include \
-isystem ${ZQX_WINE_INCLUDE}/msvcrt -isystem ${ZQX_WINE_INCLUDE}/windows -DWINE_UNICODE_NATIVE \
-include ${ZQX_MSVC_SYSROOT}/include/zqx_msvc_compat.h")
# libc++ is linked statically into every module: it neither imports nor exports, and it brings
# its own std::exception (no Microsoft vcruntime headers here).
set(_zqx_cxx_flags "-nostdinc++ -isystem ${ZQX_LIBCXX_INCLUDE} ${_zqx_c_flags} \
-D_LIBCPP_NO_VCRUNTIME -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS -D_LIBCPP_DISABLE_EXTERN_TEMPLATE \
-D_LIBCPP_NO_AUTO_LINK")
set(CMAKE_C_FLAGS_INIT "${_zqx_c_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_zqx_cxx_flags}")
# The runtime is ucrtbase.dll; the compiler's default library requests (a static runtime that is
# not here) are ignored.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")

# Wine's import libraries are in the GNU format, which carries no SafeSEH flag. The debug
# information goes to a PDB beside each module; /debug would otherwise keep unreferenced code.
# (CMake hands the compile flags to the link step too, where the include options mean nothing.)
set(_zqx_link_flags "-fuse-ld=lld -nostdlib -Wno-unused-command-line-argument \
-Xlinker /safeseh:no -Xlinker /nodefaultlib \
-Xlinker /opt:ref -Xlinker /opt:icf -Xlinker /libpath:${ZQX_MSVC_SYSROOT}/lib \
-Xlinker /libpath:${ZQX_MSVC_SYSROOT}/wine-lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_zqx_link_flags} -Xlinker /entry:mainCRTStartup")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_zqx_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_zqx_link_flags}")
# Every module: the start-up code, libc++, the C runtime and the system DLLs the start-up code and
# libc++ call. The start-up code comes first, so that its entry points are the ones taken.
if(NOT ZQX_MSVC_BOOTSTRAP)
    set(_zqx_libs -lzqxcrt -lc++ -lucrtbase -lkernel32 -lntdll -lmsvcp140 -lvcruntime140)
    string(JOIN " " CMAKE_C_STANDARD_LIBRARIES ${_zqx_libs})
    set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
else()
    # Making the folder itself: the checks CMake compiles need not link.
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
endif()

set(CMAKE_FIND_ROOT_PATH ${ZQX_MSVC_SYSROOT})
# A package a project names with CMAKE_PREFIX_PATH (an installed RavuZaduve) is found where it is.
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
