# What `cmake --install` puts where, in four components (CPack makes one Debian package of each
# group, cmake/ZqxPackage.cmake):
#   runtime      the shared library and the reference logger library beside it
#   development  headers, the .so link, the CMake package, the pkg-config file, the toolchain files
#   tools        the test trade server and the demo host
#   docs         README, CHANGELOG, LICENSE, the notices, the guides, the API reference and the
#                example adapter and host sources
include(CMakePackageConfigHelpers)

set(ZQX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/RavuZaduve)
set(ZQX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravuzaduve)

if(WIN32)
    # What a Windows host ships is what the folder holds: the DLLs and programs lose their
    # debug information on the way in (the build tree keeps it).
    install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

install(TARGETS RavuZaduve EXPORT RavuZaduveTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/RavuZaduve COMPONENT development
    FILES_MATCHING PATTERN "*.h")
install(EXPORT RavuZaduveTargets NAMESPACE RavuZaduve::
    DESTINATION ${ZQX_INSTALL_CMAKEDIR} COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RavuZaduveConfig.cmake.in
    ${PROJECT_BINARY_DIR}/RavuZaduveConfig.cmake
    INSTALL_DESTINATION ${ZQX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RavuZaduveConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RavuZaduveConfig.cmake
              ${PROJECT_BINARY_DIR}/RavuZaduveConfigVersion.cmake
    DESTINATION ${ZQX_INSTALL_CMAKEDIR} COMPONENT development)
# The toolchain files a Windows host builds with (the library's ABI is the toolchain's).
file(GLOB ZQX_TOOLCHAIN_FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-*.cmake)
install(FILES ${ZQX_TOOLCHAIN_FILES} DESTINATION ${ZQX_INSTALL_CMAKEDIR} COMPONENT development)

# The .pc file finds its prefix from where it lies, so a tree unpacked anywhere works; the way
# up depends on how deep the library folder is (lib or lib/<multiarch>). On Windows it names the
# import library by its file, which a -static link line also takes (-l would look for a
# static libRavuZaduve.a there).
file(RELATIVE_PATH ZQX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZQX_PC_TO_PREFIX "${ZQX_PC_TO_PREFIX}")
if(WIN32)
    set(ZQX_PC_LIBS "\${libdir}/libRavuZaduve.dll.a")
else()
    set(ZQX_PC_LIBS "-L\${libdir} -lRavuZaduve")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/RavuZaduve.pc.in
    ${PROJECT_BINARY_DIR}/RavuZaduve.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/RavuZaduve.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The logger goes beside the library, where the library looks for it first; only its run-time
# name (the soname, libzqlogger.so.1): nothing links it.
install(TARGETS zqlogger
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_SKIP
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS zqx-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
if(TARGET zqx-demo)
    # The demo finds the logger installed beside it in any prefix, also an unpacked package.
    file(RELATIVE_PATH ZQX_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(zqx-demo PROPERTIES INSTALL_RPATH "\$ORIGIN/${ZQX_BIN_TO_LIB}")
    install(TARGETS zqx-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

set(ZQX_LICENSE_FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${ZQX_LICENSE_FILES}
              ${PROJECT_SOURCE_DIR}/docs/adapter-guide.md ${PROJECT_SOURCE_DIR}/docs/host-guide.md
              ${PROJECT_SOURCE_DIR}/tools/sim/PROTOCOL.md ${PROJECT_SOURCE_DIR}/tools/sim/TRADING.md
    DESTINATION ${ZQX_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/adapter ${PROJECT_SOURCE_DIR}/examples/host
                  ${PROJECT_SOURCE_DIR}/examples/quickstart
    DESTINATION ${ZQX_INSTALL_DOCDIR}/examples COMPONENT docs)
if(WIN32)
    # A Windows host ships from bin/: the license and the notices of what the DLLs carry lie
    # there beside them.
    install(FILES ${ZQX_LICENSE_FILES} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
if(NOT WIN32)
    # The tools' manual pages, compressed as Debian installs them.
    find_program(ZQX_GZIP gzip REQUIRED)
    foreach(page zqx-sim.1 zqx-demo.1)
        set(in ${PROJECT_SOURCE_DIR}/docs/man/${page})
        set(out ${PROJECT_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${ZQX_GZIP} -9nc ${in} > ${out}
            DEPENDS ${in} VERBATIM)
        list(APPEND ZQX_MAN_PAGES ${out})
    endforeach()
    add_custom_target(zqx_man_pages ALL DEPENDS ${ZQX_MAN_PAGES})
    install(FILES ${ZQX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endif()
