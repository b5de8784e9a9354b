# Our own targets build warning-free with the strict set; system headers stay out of it.
function(korvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
