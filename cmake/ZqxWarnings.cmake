# Warnings are errors everywhere in our own code; a packager on another compiler may turn that off
# with -DZQX_WERROR=OFF (the warnings stay on).
function(zqx_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${ZQX_WERROR}>:-Werror> -Wformat=2
                           -Wno-format-nonliteral
                           $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
                           $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
endfunction()
