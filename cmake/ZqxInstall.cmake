include(CMakePackageConfigHelpers)

install(TARGETS RavuZaduve zqx_hostpool EXPORT RavuZaduveTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/RavuZaduve FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/tools/hostpool/ZqxHostPool.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/RavuZaduve)
install(EXPORT RavuZaduveTargets NAMESPACE RavuZaduve::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavuZaduve)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RavuZaduveConfig.cmake.in
    ${PROJECT_BINARY_DIR}/RavuZaduveConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavuZaduve)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RavuZaduveConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RavuZaduveConfig.cmake
              ${PROJECT_BINARY_DIR}/RavuZaduveConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavuZaduve)

configure_file(${PROJECT_SOURCE_DIR}/cmake/RavuZaduve.pc.in
    ${PROJECT_BINARY_DIR}/RavuZaduve.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/RavuZaduve.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
