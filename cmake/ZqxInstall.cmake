# What `cmake --install` puts where, in four components (CPack makes one Debian package of each
# group, cmake/ZqxPackage.cmake):
#   runtime      the shared library
#   development  headers, the .so link, the CMake package and the pkg-config file
#   tools        the reference logger library, the test trade server and the demo host
#   docs         README, CHANGELOG, the guides and the example adapter and host sources
include(CMakePackageConfigHelpers)

set(ZQX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/RavuZaduve)
set(ZQX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravuzaduve)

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
if(ZQX_MSVC_SYSROOT)
    # The Microsoft-ABI toolchain file installed beside it builds with the folder this build
    # used (tools/msvc-sysroot.sh), and the debug information of the DLL goes beside its
    # import library: a host ships bin/, a developer keeps the PDB.
    file(WRITE ${PROJECT_BINARY_DIR}/zqx-msvc-sysroot.txt "${ZQX_MSVC_SYSROOT}\n")
    install(FILES ${PROJECT_BINARY_DIR}/zqx-msvc-sysroot.txt
        DESTINATION ${ZQX_INSTALL_CMAKEDIR} COMPONENT development)
    install(FILES $<TARGET_PDB_FILE:RavuZaduve>
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# The .pc file finds its prefix from where it lies, so a tree unpacked anywhere works; the way
# up depends on how deep the library folder is (lib or lib/<multiarch>).
file(RELATIVE_PATH ZQX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZQX_PC_TO_PREFIX "${ZQX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/RavuZaduve.pc.in
    ${PROJECT_BINARY_DIR}/RavuZaduve.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/RavuZaduve.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The logger goes beside the library: a host finds it there on the library search path.
install(TARGETS zqlogger
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tools
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS zqx-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
if(TARGET zqx-demo)
    # The demo finds the logger installed beside it in any prefix, also an unpacked package.
    file(RELATIVE_PATH ZQX_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(zqx-demo PROPERTIES INSTALL_RPATH "\$ORIGIN/${ZQX_BIN_TO_LIB}")
    install(TARGETS zqx-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/docs/adapter-guide.md ${PROJECT_SOURCE_DIR}/docs/host-guide.md
              ${PROJECT_SOURCE_DIR}/tools/sim/PROTOCOL.md ${PROJECT_SOURCE_DIR}/tools/sim/TRADING.md
    DESTINATION ${ZQX_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/adapter ${PROJECT_SOURCE_DIR}/examples/host
    DESTINATION ${ZQX_INSTALL_DOCDIR}/examples COMPONENT docs)
