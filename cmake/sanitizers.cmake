# SPDX-License-Identifier: MIT
# -DBRASSWICK_SANITIZE=address,undefined  or  -DBRASSWICK_SANITIZE=thread
set(BRASSWICK_SANITIZE "" CACHE STRING "Sanitizers to build with (comma-separated)")
if(BRASSWICK_SANITIZE)
    add_compile_options(-fsanitize=${BRASSWICK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${BRASSWICK_SANITIZE})
endif()
