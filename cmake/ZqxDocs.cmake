# The API reference from the public headers with Doxygen (Debian's doxygen package): the target
# docs writes ${PROJECT_BINARY_DIR}/docs/html/index.html, and the install puts it with the
# guides. ZQX_DOCS_WERROR (default on, as CI builds it) makes every Doxygen warning, an
# undocumented class, function, record or field among them, fail the build.
find_program(ZQX_DOXYGEN doxygen)
option(ZQX_DOCS_WERROR "Doxygen warnings fail the docs target" ON)
if(NOT ZQX_DOXYGEN)
    message(STATUS "doxygen not found: the API reference is not built "
                   "(bash tools/setup-deps.sh tests installs it)")
    return()
endif()
set(ZQX_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
if(ZQX_DOCS_WERROR)
    set(ZQX_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
else()
    set(ZQX_DOCS_WARN_AS_ERROR NO)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${ZQX_DOCS_OUTPUT}/Doxyfile @ONLY)
file(GLOB ZQX_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
add_custom_command(OUTPUT ${ZQX_DOCS_OUTPUT}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${ZQX_DOCS_OUTPUT}/html
    COMMAND ${ZQX_DOXYGEN} ${ZQX_DOCS_OUTPUT}/Doxyfile
    DEPENDS ${ZQX_PUBLIC_HEADERS} ${PROJECT_SOURCE_DIR}/docs/api/mainpage.md
            ${ZQX_DOCS_OUTPUT}/Doxyfile
    WORKING_DIRECTORY ${ZQX_DOCS_OUTPUT}
    COMMENT "API reference (Doxygen)" VERBATIM)
# Part of every build, so that the install and the packages carry it.
add_custom_target(docs ALL DEPENDS ${ZQX_DOCS_OUTPUT}/html/index.html)
# OPTIONAL: a build of chosen targets only (tools/demo.sh) may not have made it.
install(DIRECTORY ${ZQX_DOCS_OUTPUT}/html DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravuzaduve
        COMPONENT docs OPTIONAL)
