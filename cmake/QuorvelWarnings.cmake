# Compiler flags shared by every target of ours.
# -ffp-contract=off keeps the audio formulas' float results exactly as written
# (no fused multiply-add); nothing is built with fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

function(quorvel_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
