# CPack post-build step for the Debian packages, each rebuilt from its own contents (owned by
# root):
# - out go the postinst and postrm that CPack writes to call ldconfig (the runtime package's
#   ldconfig trigger does that), so that a removed package leaves no state behind;
# - md5sums lists the files by their place in the package (CPack's debug packages list the
#   staging folder);
# - a debug package's doc folder is the link to its package's, as Debian's own have it.
find_program(ZQX_DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.d?deb$")
        continue()
    endif()
    set(tree ${deb}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${ZQX_DPKG_DEB} -R ${deb} ${tree} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
    endif()
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)

    file(STRINGS ${tree}/DEBIAN/control package REGEX "^Package: ")
    string(REGEX REPLACE "^Package: " "" package "${package}")
    if(package MATCHES "^(.+)-dbgsym$")
        file(MAKE_DIRECTORY ${tree}/usr/share/doc)
        file(CREATE_LINK ${CMAKE_MATCH_1} ${tree}/usr/share/doc/${package} SYMBOLIC)
    endif()

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    list(FILTER files EXCLUDE REGEX "^DEBIAN/")
    list(SORT files)
    set(sums "")
    foreach(f IN LISTS files)
        if(NOT IS_SYMLINK ${tree}/${f})
            file(MD5 ${tree}/${f} md5)
            string(APPEND sums "${md5}  ${f}\n")
        endif()
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}")

    execute_process(COMMAND ${ZQX_DPKG_DEB} --root-owner-group -Zxz -b ${tree} ${deb}
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
