# No DLL planting: the installer, run from a download folder full of canary
# DLLs that bear the names of every non-known DLL it loads, loads none of them;
# a control program without the restriction does. It reads the loader trace
# of the host's wine64, so it runs in the 64-bit tree only; the x86 stage's
# Wine lives in a chroot behind the emulator.
if(QVR_ARCH STREQUAL "x86")
  return()
endif()
add_library(qvr_canary SHARED canary_dll.cpp)
set_target_properties(qvr_canary PROPERTIES PREFIX "" OUTPUT_NAME canary
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/canary)
target_link_options(qvr_canary PRIVATE -static -static-libgcc -static-libstdc++)
add_executable(canary_control canary_control.cpp)
target_link_libraries(canary_control PRIVATE user32 gdi32 advapi32 shell32 ole32)
set_target_properties(canary_control PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/canary)

add_test(NAME e2e.dll_canary
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dll_canary_test.sh ${QVR_WINE_HARNESS} ${QVR_WINE_HOME}
          $<TARGET_FILE:OrvexSetup> $<TARGET_FILE:wizard_walk> $<TARGET_FILE:qvr_canary>
          $<TARGET_FILE:canary_control> ${CMAKE_CURRENT_BINARY_DIR}/dll_canary)
set_tests_properties(e2e.dll_canary PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE
  TIMEOUT 300)
