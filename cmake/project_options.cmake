# Warnings that project targets (not third-party code) are held to.
function(korvesta_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
