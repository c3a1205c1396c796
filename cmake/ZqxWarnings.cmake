# Warnings are errors everywhere in our own code.
function(zqx_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wformat=2
                           -Wno-format-nonliteral
                           $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
                           $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
endfunction()
