# Debian packages from the install components (cd build && cpack -G DEB):
#   libravuzaduve0      runtime: the shared library
#   libravuzaduve-dev   development and docs: headers, CMake and pkg-config files, guides, examples
#   ravuzaduve-tools    the reference logger library, zqx-sim and zqx-demo
# A Windows build packs the same components as one zip archive each (cpack -G ZIP).
set(CPACK_PACKAGE_NAME ravuzaduve)
set(CPACK_PACKAGE_VENDOR "RavuZaduve developers")
set(CPACK_PACKAGE_CONTACT "RavuZaduve developers <ravuzaduve@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Common base of the trading terminal's broker adapters")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
endif()
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL runtime development docs tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies on system libraries come from the binaries themselves (dpkg-shlibdeps, in
# dpkg-dev); without it, the libraries the build links, by name.
find_program(ZQX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZQX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libssl3, zlib1g")
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libravuzaduve${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libravuzaduve-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libravuzaduve${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ravuzaduve-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)

include(CPack)
cpack_add_component_group(runtime DISPLAY_NAME "RavuZaduve library")
cpack_add_component_group(development DISPLAY_NAME "RavuZaduve development files")
cpack_add_component_group(tools DISPLAY_NAME "RavuZaduve tools")
cpack_add_component(runtime GROUP runtime DESCRIPTION "The shared library libRavuZaduve.so")
cpack_add_component(development GROUP development
    DESCRIPTION "Headers, CMake package and pkg-config file for adapters and hosts")
cpack_add_component(docs GROUP development
    DESCRIPTION "Guides for adapter and host developers, with example sources")
cpack_add_component(tools GROUP tools
    DESCRIPTION "The reference logger library, the test trade server and the demo host")
