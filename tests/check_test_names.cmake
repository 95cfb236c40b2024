# Lists the tests of the build BUILD and fails on a name that carries a parameter's
# printed value (gtest_discover_tests without NO_PRETTY_VALUES): such names run to
# hundreds of characters and differ from build to build.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} -N OUTPUT_VARIABLE list RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${BUILD}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*GetParam[^\n]*" unreadable "${list}")
if(unreadable)
  list(GET unreadable 0 first)
  message(FATAL_ERROR "test names with parameter values (discover them with NO_PRETTY_VALUES):\n${first}")
endif()
