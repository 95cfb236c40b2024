# Formats the man page PAGE with every warning on; any warning fails.
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (exit ${rc}):\n${err}")
endif()
# The page must name every option and the include search variable; WORDS, when given,
# lists what another page must name instead (;-separated).
file(READ ${PAGE} page)
if(NOT DEFINED WORDS)
  set(WORDS "\\-m" "\\-i" "\\-g" "\\-w" "\\-\\-help" "\\-\\-version" "\\-\\-define" "\\-\\-include\\-dir" "\\-\\-deps" "\\-\\-symbols"
            "\\-\\-diagnostics" "TEVASM_INCLUDE" "EXIT STATUS")
endif()
foreach(word ${WORDS})
  string(FIND "${page}" "${word}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PAGE} does not mention ${word}")
  endif()
endforeach()
