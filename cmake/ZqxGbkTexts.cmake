# zqx_gbk_texts(<def> <header>): turns a readable UTF-8 text table (ZQX_TEXT lines) into a header
# of escaped GBK byte literals at build time, so gcc and clang compile the same bytes.
function(zqx_gbk_texts def header)
    get_filename_component(dir ${header} DIRECTORY)
    get_filename_component(name ${header} NAME)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(
        OUTPUT ${header}
        COMMAND zqx_gbktext ${def} ${header}
        DEPENDS zqx_gbktext ${def}
        COMMENT "Generating GBK texts ${name}"
        VERBATIM)
endfunction()
