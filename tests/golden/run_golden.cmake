# Runs one golden fixture: assembles SOURCE with tevasm in WORK and compares every
# output with the expected file beside the source. A missing expected file means
# that output must not exist (streams: must be empty; exit status: must be 0).
#   <name>.from   instead of <name>.asm: paths below the project root, one a line; the
#                 first is assembled as <name>.asm, the others are copied beside it
#   <name>.args   options before the file names (one line, may be empty)
#   <name>.d/     extra input files copied into the work directory (includes)
#   <name>.hex .eep .obj .lst   expected files; .out .err  standard output and error
#   <name>.sym .dep   expected symbol file and make rules, for .args that ask for them
#                 under these names
#   <name>.rc     expected exit status
# With TEVASM_REGENERATE=1 in the environment the expectations are rewritten.
# With -DCHUNKED=1 pass 2 runs in chunks of one line each, in as many processes as the
# fixture has places to start from: the outputs must be the same.

get_filename_component(dir ${SOURCE} DIRECTORY)
get_filename_component(name ${SOURCE} NAME_WE)
set(expect ${dir}/${name})

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(SOURCE MATCHES "\\.from$")
  file(STRINGS ${SOURCE} from)
  list(POP_FRONT from main)
  file(COPY_FILE ${ROOT}/${main} ${WORK}/${name}.asm)
  foreach(extra ${from})
    file(COPY ${ROOT}/${extra} DESTINATION ${WORK})
  endforeach()
else()
  file(COPY ${SOURCE} DESTINATION ${WORK})
endif()
if(IS_DIRECTORY ${expect}.d)
  file(COPY ${expect}.d/ DESTINATION ${WORK})
endif()

set(options "")
if(EXISTS ${expect}.args)
  file(STRINGS ${expect}.args options LIMIT_COUNT 1)
  separate_arguments(options UNIX_COMMAND "${options}")
endif()

set(launch ${TEVASM})
if(CHUNKED)
  set(launch ${CMAKE_COMMAND} -E env TEVASM_JOBS=64 TEVASM_CHUNK_LINES=1 ${TEVASM})
endif()
execute_process(COMMAND ${launch} ${options} ${name}.asm ${name}.lst ${name}.hex
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)

# The banner's build date and the listing's date are the only things masked.
string(REGEX REPLACE "version 1\\.30  \\([^)]*\\)" "version 1.30  (BUILD DATE)" err "${err}")
file(WRITE ${WORK}/${name}.out "${out}")
file(WRITE ${WORK}/${name}.err "${err}")
if(NOT rc EQUAL 0)
  file(WRITE ${WORK}/${name}.rc "${rc}\n")
endif()
if(EXISTS ${WORK}/${name}.lst)
  file(READ ${WORK}/${name}.lst lst)
  string(REGEX REPLACE "(TEVASM ver\\. 1\\.30  [^\n]* )[A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] [0-9:]+ [0-9][0-9][0-9][0-9]\n"
         "\\1DATE\n" lst "${lst}")
  file(WRITE ${WORK}/${name}.lst "${lst}")
endif()

set(failed "")
foreach(ext hex eep obj lst sym dep out err rc)
  set(actual ${WORK}/${name}.${ext})
  set(wanted ${expect}.${ext})
  set(present FALSE)
  if(EXISTS ${actual})
    file(SIZE ${actual} size)
    if(size GREATER 0 OR NOT ext MATCHES "^(out|err)$")
      set(present TRUE)
    endif()
  endif()
  if("$ENV{TEVASM_REGENERATE}" STREQUAL "1")
    if(present)
      file(COPY_FILE ${actual} ${wanted})
    else()
      file(REMOVE ${wanted})
    endif()
    continue()
  endif()
  if(NOT EXISTS ${wanted})
    if(present)
      list(APPEND failed "${ext}: produced but not expected")
    endif()
    continue()
  endif()
  if(NOT present)
    list(APPEND failed "${ext}: expected but not produced")
    continue()
  endif()
  file(READ ${actual} a HEX)
  file(READ ${wanted} b HEX)
  if(NOT a STREQUAL b)
    list(APPEND failed "${ext}: differs (diff ${wanted} ${actual})")
  endif()
endforeach()

if(failed)
  list(JOIN failed "\n  " text)
  message(FATAL_ERROR "golden ${name}:\n  ${text}")
endif()
