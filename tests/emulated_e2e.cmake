# End-to-end tests of the cross-built quorvane.exe: the same test driver as
# on the build machine (tests/e2e), built there, given the .exe files and the
# emulator through QUORVANE_EXE, QUORVANE_PACKER_EXE and QUORVANE_EMULATOR. Cases that need the
# build machine's own system (named pipes, terminals, resource limits,
# links) skip themselves with the reason.
#
#   QUORVANE_HOST_E2E_TESTS: the build machine's quorvane_e2e_tests.
set(QUORVANE_HOST_E2E_TESTS "" CACHE FILEPATH
    "The end-to-end test driver built for the build machine, run against the .exe")
if(NOT QUORVANE_HOST_E2E_TESTS)
  return()
endif()

# The emulator with its arguments as one program, for the driver's exec.
set(launcher ${CMAKE_BINARY_DIR}/run-emulated.sh)
set(command "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND command " \"${word}\"")
endforeach()
file(WRITE ${launcher} "#!/bin/sh\nexec${command} \"$@\"\n")
file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The cases are listed when ctest starts, so a rebuilt driver's new cases
# are run without configuring again.
set(script ${CMAKE_CURRENT_BINARY_DIR}/emulated_e2e_tests.cmake)
string(CONFIGURE [=[
set(driver "@QUORVANE_HOST_E2E_TESTS@")
set(environment "QUORVANE_EXE=$<TARGET_FILE:quorvane>;QUORVANE_PACKER_EXE=$<TARGET_FILE:quorvane-pack>;QUORVANE_EMULATOR=@launcher@")
execute_process(COMMAND "${driver}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  add_test(wine.e2e.driver_missing "${CMAKE_COMMAND}" -E false)
  message(WARNING "cannot list the end-to-end cases of ${driver}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ].*\\.)$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  (.+)$")
    set(name "${suite}${CMAKE_MATCH_1}")
    add_test("wine.e2e.${name}" "${driver}" "--gtest_filter=${name}")
    set_tests_properties("wine.e2e.${name}" PROPERTIES
      ENVIRONMENT "${environment}"
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
      TIMEOUT 120)
  endif()
endforeach()
]=] listing_script @ONLY)
file(GENERATE OUTPUT ${script} CONTENT "${listing_script}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
