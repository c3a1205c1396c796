# Cross-build for 32-bit Windows with mingw-w64. The -posix thread-model compilers: the default
# -win32 ones have no std::thread. libcrypto comes from tools/mingw-openssl.sh (pass its folder
# as ZQX_MINGW_OPENSSL), zlib from libz-mingw-w64-dev; ctest runs the programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZQX_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQX_MINGW_TRIPLET}-windres)
# Doubles in SSE2 registers, rounded at every step as on x86-64: the x87 unit's 80-bit
# intermediates would make the book's sums depend on where the compiler spills a register.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(ZQX_MINGW_OPENSSL "" CACHE PATH "libcrypto for mingw (tools/mingw-openssl.sh prints it)")
# The folders of CMAKE_PREFIX_PATH are roots of their own: a host finds an installed Windows
# build with -DCMAKE_PREFIX_PATH=<folder> alone.
set(CMAKE_FIND_ROOT_PATH /usr/${ZQX_MINGW_TRIPLET} ${ZQX_MINGW_OPENSSL} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_ROOT_DIR ${ZQX_MINGW_OPENSSL})
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

# The programs run under wine in a prefix of the build's own: no other user of Wine on the
# machine shares its wineserver, which starts the Linux programs the tests run (the proxy
# servers) and so must start where the tests run.
find_program(ZQX_WINE wine)
if(ZQX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                                      ${ZQX_WINE})
endif()
