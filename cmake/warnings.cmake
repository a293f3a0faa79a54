# Every target of ours compiles with the same strict warnings.
function(quillmoth_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Werror
        -Wno-error=deprecated-declarations)
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
endfunction()
