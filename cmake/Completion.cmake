# The bash completions of the three programs, written at build time from
# their option tables (tools/txprom_completion.cpp), one file each, named as
# bash-completion looks a command's file up.
add_executable(txprom_completion ${PROJECT_SOURCE_DIR}/tools/txprom_completion.cpp)
target_include_directories(txprom_completion PRIVATE ${PROJECT_SOURCE_DIR}/src)

set(TXPROM_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completion)
set(txprom_completions)
foreach(program tx_prom tx_prom-sim tx_prom-info)
  add_custom_command(
    OUTPUT ${TXPROM_COMPLETION_DIR}/${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TXPROM_COMPLETION_DIR}
    COMMAND txprom_completion ${program} ${TXPROM_COMPLETION_DIR}/${program}
    DEPENDS txprom_completion
    COMMENT "Writing the bash completion of ${program}"
    VERBATIM)
  list(APPEND txprom_completions ${TXPROM_COMPLETION_DIR}/${program})
endforeach()
add_custom_target(txprom_completions ALL DEPENDS ${txprom_completions})
