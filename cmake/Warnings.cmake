# tq_warnings(target): the project's warning set, errors when TQ_WERROR is on.
function(tq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wno-unused-parameter $<$<BOOL:${TQ_WERROR}>:-Werror>)
endfunction()
