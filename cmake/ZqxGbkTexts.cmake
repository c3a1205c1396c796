# zqx_gbk_texts(<header> <def>...): turns readable UTF-8 text tables (ZQX_TEXT lines) into one
# header of escaped GBK byte literals at build time, so gcc and clang compile the same bytes.
function(zqx_gbk_texts header)
    get_filename_component(dir ${header} DIRECTORY)
    get_filename_component(name ${header} NAME)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(
        OUTPUT ${header}
        COMMAND ${ZQX_GBKTEXT} ${ARGN} ${header}
        DEPENDS ${ZQX_GBKTEXT} ${ARGN}
        COMMENT "Generating GBK texts ${name}"
        VERBATIM)
endfunction()
