# Warnings on for our own targets; third-party headers come in as system includes.
function(bedwise_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
