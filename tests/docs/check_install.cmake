# Installs the build BUILD under PREFIX and checks that tevasm and its documents arrive
# where a user looks for them, and that the installed tevasm runs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${err}")
endif()
foreach(file bin/tevasm share/man/man1/tevasm.1 share/doc/tevasm/manual.md bin/tevasm-lsp share/man/man1/tevasm-lsp.1)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/tevasm --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^TEVASM: TEV macro assembler version 1\\.30 ")
  message(FATAL_ERROR "installed tevasm --version gave ${rc}: ${out}")
endif()
