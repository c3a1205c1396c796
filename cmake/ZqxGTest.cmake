# GoogleTest: the system's package on the build machine; cross-built from Debian's sources
# (/usr/src/googletest, package googletest) when the target is another system. Sets GTest_FOUND.
# A cross-built test program lists its tests when ctest starts (under the emulator, where the
# tests run), not during the build.
if(CMAKE_CROSSCOMPILING)
    set(ZQX_GTEST_DISCOVERY PRE_TEST)
    set(ZQX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
    if(NOT EXISTS ${ZQX_GTEST_SOURCE}/CMakeLists.txt)
        set(GTest_FOUND FALSE)
        return()
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${ZQX_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(name gtest gtest_main gmock)
        if(NOT TARGET GTest::${name})
            add_library(GTest::${name} ALIAS ${name})
        endif()
    endforeach()
    set(GTest_FOUND TRUE)
else()
    set(ZQX_GTEST_DISCOVERY POST_BUILD)
    find_package(GTest QUIET)
endif()
