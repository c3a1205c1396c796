# Debian packages from the install components (cd build && cpack -G DEB):
#   libravuzaduve0      runtime: the shared library and the reference logger library
#   libravuzaduve-dev   development and docs: headers, CMake and pkg-config files, toolchain
#                       files, guides, API reference, examples
#   ravuzaduve-tools    zqx-sim and zqx-demo
# and a -dbgsym package of each one that holds binaries: their debug information, split off
# the stripped binaries (by build id, as Debian's own debug packages).
# A Windows build packs the same components as one zip archive each (cpack -G ZIP).
set(ZQX_PACKAGE_MAINTAINER "RavuZaduve maintainers <maintainers@users.noreply.c-seed-62c92b97.example>"
    CACHE STRING "The Maintainer field of the Debian packages: \"Name <address>\"")
set(CPACK_PACKAGE_NAME ravuzaduve)
set(CPACK_PACKAGE_VENDOR "RavuZaduve developers")
set(CPACK_PACKAGE_CONTACT "${ZQX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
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
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Dependencies on system libraries come from the binaries themselves (dpkg-shlibdeps, in
# dpkg-dev); without it, the libraries the build links, by name.
find_program(ZQX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZQX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libssl3, zlib1g")
endif()

set(ZQX_DEB_RUNTIME libravuzaduve${PROJECT_VERSION_MAJOR})
set(ZQX_DEB_DEVELOPMENT libravuzaduve-dev)
set(ZQX_DEB_TOOLS ravuzaduve-tools)
# Each package's summary is the first line of its description (CPack indents the rest and marks
# the empty line between paragraphs); a package-wide summary would take every package's place.
set(ZQX_DEB_DESCRIPTION_TAIL
    "RavuZaduve is the common base of every broker adapter of a desktop trading\n"
    "terminal for the Chinese futures and stock markets: per account it runs the\n"
    "encrypted, compressed connection to the broker's trade server, logs in, sends\n"
    "orders and queries, keeps the account's local book, persists stop settings and\n"
    "pending orders and checks opening limits.\n\n")
string(CONCAT ZQX_DEB_RUNTIME_DESCRIPTION
    "trading terminal broker adapter base library\n" ${ZQX_DEB_DESCRIPTION_TAIL}
    "This package holds the shared library and the reference logger library that\n"
    "it loads at run time.")
string(CONCAT ZQX_DEB_DEVELOPMENT_DESCRIPTION
    "trading terminal broker adapter base library - development files\n"
    ${ZQX_DEB_DESCRIPTION_TAIL}
    "This package holds the headers, the CMake package, the pkg-config file, the\n"
    "guides for adapter and host developers, the API reference and example sources.")
string(CONCAT ZQX_DEB_TOOLS_DESCRIPTION
    "trading terminal broker adapter base library - test server and demo\n"
    ${ZQX_DEB_DESCRIPTION_TAIL}
    "This package holds zqx-sim, a test trade server with a trading simulator that\n"
    "serves on loopback only, and zqx-demo, a demo host that trades against it.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZQX_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${ZQX_DEB_RUNTIME_DESCRIPTION}")
# (Only the runtime package holds shared libraries.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Programs built against 0.x run with any later 0.x (the version file says SameMajorVersion).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader's cache is refreshed by dpkg's ldconfig trigger, not by maintainer scripts.
file(WRITE ${PROJECT_BINARY_DIR}/debian-runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-runtime/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ZQX_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${ZQX_DEB_DEVELOPMENT_DESCRIPTION}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${ZQX_DEB_RUNTIME} (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${ZQX_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
# The demo logs through the reference logger of the runtime package.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${ZQX_DEB_RUNTIME} (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${ZQX_DEB_TOOLS_DESCRIPTION}")
if(NOT WIN32)
    # CPack writes ldconfig calls into postinst and postrm of a package with libraries; they
    # go again (the trigger does that work), so removing the package leaves nothing behind.
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZqxDebNoScripts.cmake)
endif()

# Every package's own doc folder: the copyright file (the license by reference to Debian's
# common-licenses) and the packaging changelog.
if(NOT WIN32)
    string(TIMESTAMP ZQX_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(ZQX_DEB_DOC ${PROJECT_BINARY_DIR}/debian-doc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-copyright.in ${ZQX_DEB_DOC}/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in ${ZQX_DEB_DOC}/changelog.Debian
                   @ONLY)
    find_program(ZQX_GZIP gzip REQUIRED)
    execute_process(COMMAND ${ZQX_GZIP} -9nf ${ZQX_DEB_DOC}/changelog.Debian RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gzip of the Debian changelog failed")
    endif()
    foreach(component runtime development tools)
        string(TOUPPER ${component} upper)
        install(FILES ${ZQX_DEB_DOC}/copyright ${ZQX_DEB_DOC}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZQX_DEB_${upper}} COMPONENT ${component})
    endforeach()
endif()

include(CPack)
cpack_add_component_group(runtime DISPLAY_NAME "RavuZaduve library")
cpack_add_component_group(development DISPLAY_NAME "RavuZaduve development files")
cpack_add_component_group(tools DISPLAY_NAME "RavuZaduve tools")
cpack_add_component(runtime GROUP runtime
    DESCRIPTION "The shared library libRavuZaduve.so and the reference logger library")
cpack_add_component(development GROUP development
    DESCRIPTION "Headers, CMake package and pkg-config file for adapters and hosts")
cpack_add_component(docs GROUP development
    DESCRIPTION "Guides for adapter and host developers, the API reference, example sources")
cpack_add_component(tools GROUP tools DESCRIPTION "The test trade server and the demo host")
