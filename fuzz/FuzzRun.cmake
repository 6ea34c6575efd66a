# One fuzz target's test run, the same every time on the same build:
#   cmake -DWORK=<output corpus> -DRUN=<working folder> -P FuzzRun.cmake -- <fuzzer> <arguments>...
# The output corpus and the working folder start empty (a second run would
# otherwise start from the first one's findings, and the engine looks data
# files up in the working folder), the temporary folder is one of the working
# folder's own (the engine trusts names below it), and address randomisation
# is off where the system lets it be turned off: the fuzzer's comparison
# tables take in the integers the program compares, and some of those are
# addresses (libstdc++ compares pointers as integers to tell overlapping
# strings apart; the optimiser turns some loop ends into address compares).
set(cmd)
set(after FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after)
    list(APPEND cmd "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after TRUE)
  endif()
endforeach()
if(NOT cmd OR NOT WORK OR NOT RUN)
  message(FATAL_ERROR "usage: cmake -DWORK=<dir> -DRUN=<dir> -P FuzzRun.cmake -- <fuzzer> <arguments>...")
endif()

file(REMOVE_RECURSE "${WORK}" "${RUN}")
file(MAKE_DIRECTORY "${WORK}" "${RUN}/tmp")
set(ENV{TMPDIR} "${RUN}/tmp")

find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND "${SETARCH}" -R "${CMAKE_COMMAND}" -E true RESULT_VARIABLE norandom OUTPUT_QUIET ERROR_QUIET)
endif()
if(SETARCH AND norandom EQUAL 0)
  list(PREPEND cmd "${SETARCH}" -R)
else()
  message(STATUS "Address randomisation stays on (no setarch -R here): the run's figures may differ from run to run.")
endif()

execute_process(COMMAND ${cmd} WORKING_DIRECTORY "${RUN}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The fuzz run failed (${rc}); a crashing input is written to the build folder (its name is above).")
endif()
