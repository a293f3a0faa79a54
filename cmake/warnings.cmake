# Every target of ours compiles with the same strict warnings.
function(quillmoth_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Werror
        -Wno-error=deprecated-declarations)
    if(BRASSWICK_SANITIZE)
        # GCC's flow analysis sees through the instrumentation badly and reports uninitialised
        # values inside the standard library; the normal build keeps that warning.
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
endfunction()
