# Windows tests run through Wine in a prefix of this build tree: wine64 for
# the 64-bit build (scripts/wine-harness.sh), the emulated 32-bit Wine of the
# x86 set-up for the x86 build (scripts/wine-x86-harness.sh). The emulator
# wrapper starts the harness on first use; a cleanup fixture stops the server
# and Xvfb at the end of a test run.
set(QVR_WINE_HOME ${CMAKE_BINARY_DIR}/wine)
if(QVR_ARCH STREQUAL "x86")
  set(QVR_WINE_HARNESS ${CMAKE_SOURCE_DIR}/scripts/wine-x86-harness.sh)
else()
  set(QVR_WINE_HARNESS ${CMAKE_SOURCE_DIR}/scripts/wine-harness.sh)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/wine-run
  "#!/bin/sh\nexec '${QVR_WINE_HARNESS}' '${QVR_WINE_HOME}' run \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/wine-run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_test(NAME wine.harness.start COMMAND ${QVR_WINE_HARNESS} ${QVR_WINE_HOME} start)
set_tests_properties(wine.harness.start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine.harness.stop COMMAND ${QVR_WINE_HARNESS} ${QVR_WINE_HOME} stop)
set_tests_properties(wine.harness.stop PROPERTIES FIXTURES_CLEANUP wine)

# A GoogleTest program under Wine as one ctest test: its cases share one Wine
# process. Starting a Windows program costs far more under Wine than most
# cases take, so suites whose cases leave nothing behind for the next one
# (the contract suites, the Windows-side unit suites) run this way. A failure
# shows the failing cases in the program's output.
# Under the x86 emulator such a program takes minutes (the client's cases
# start the client and the test server's interpreter again and again, each
# start seconds there), longer still while the win64 stage runs beside it:
# a time limit of its own, well above that, still ends a hung program.
function(qvr_add_wine_test_program target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
  if(QVR_ARCH STREQUAL "x86")
    set_tests_properties(${target} PROPERTIES TIMEOUT 1200)
  endif()
endfunction()

# A GoogleTest program under Wine whose cases start programs and windows of
# their own (the end-to-end tests). Each case clears what it leaves on the
# machine in its set-up and tear-down, so the cases need no process of their
# own to stay apart; one per case only makes a failure easy to run alone.
# Under wine64 a start costs a tenth of a second: one ctest test per case,
# each in a Wine process of its own. Under the x86 emulator each Wine start
# costs seconds, more than the process per case gains: there the program
# runs every case in one process, as one ctest test named after the program,
# with a time limit for all of them (each case's waits are bounded); its
# output names every case's outcome, and scripts/test-all.sh lists failed and
# skipped cases by name.
function(qvr_add_wine_test_cases target)
  if(QVR_ARCH STREQUAL "x86")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE
      TIMEOUT 2400)
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
endfunction()
