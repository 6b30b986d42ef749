# PE checks of the client, the installer and the installer's resources, for
# whichever architecture this tree builds. They parse the files only.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(QVR_PE_CHECK ${CMAKE_CURRENT_LIST_DIR}/pe_check.py)

add_test(NAME static.client.pe COMMAND ${Python3_EXECUTABLE} ${QVR_PE_CHECK}
  --arch ${QVR_ARCH} --profile client --version ${QVR_CLIENT_VERSION} $<TARGET_FILE:qvr_client>)
add_test(NAME static.client_v216.pe COMMAND ${Python3_EXECUTABLE} ${QVR_PE_CHECK}
  --arch ${QVR_ARCH} --profile client --version v2.1.6 $<TARGET_FILE:qvr_client_v216>)

set(QVR_INSTALLER_PE_ARGS --arch ${QVR_ARCH} --profile installer
  --client ${QVR_PAYLOAD_CLIENT} --readme ${QVR_PAYLOAD_README})

add_executable(resource_probe WIN32 ${CMAKE_CURRENT_LIST_DIR}/resource_probe.cpp)
target_link_libraries(resource_probe PRIVATE qvr_installer_resources)
add_test(NAME static.resources.pe COMMAND ${Python3_EXECUTABLE} ${QVR_PE_CHECK}
  ${QVR_INSTALLER_PE_ARGS} $<TARGET_FILE:resource_probe>)
# The checks themselves must be able to fail.
add_test(NAME static.pe_check.selftest COMMAND ${Python3_EXECUTABLE}
  ${CMAKE_CURRENT_LIST_DIR}/pe_check_selftest.py ${QVR_INSTALLER_PE_ARGS} $<TARGET_FILE:resource_probe>)

add_test(NAME static.installer.pe COMMAND ${Python3_EXECUTABLE} ${QVR_PE_CHECK}
  ${QVR_INSTALLER_PE_ARGS} $<TARGET_FILE:OrvexSetup>)
# The defaults the program ships with, written out once here and not taken
# from the cache variables, so a default changed by accident fails; a
# deployment that means to change one changes it here too.
add_test(NAME static.installer.shipped_settings COMMAND ${Python3_EXECUTABLE}
  ${CMAKE_CURRENT_LIST_DIR}/shipped_settings.py $<TARGET_FILE:OrvexSetup>
  --tray-password "Qw==" --vendor-host www.orvexnet.example)
# A test tree (win32-test) runs its own build of the installer; it must be
# the shipped program, link stamps aside.
if(QVR_SHIPPED_BUILD_DIR)
  add_test(NAME static.installer.same_as_shipped COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_CURRENT_LIST_DIR}/same_program.py
    ${QVR_SHIPPED_BUILD_DIR}/bin/OrvexSetup${CMAKE_EXECUTABLE_SUFFIX} $<TARGET_FILE:OrvexSetup>)
  set_tests_properties(static.installer.same_as_shipped PROPERTIES SKIP_RETURN_CODE 77)
endif()

add_test(NAME static.wine_arch COMMAND ${Python3_EXECUTABLE}
  ${CMAKE_CURRENT_LIST_DIR}/wine_arch.py ${CMAKE_CTEST_COMMAND} ${CMAKE_BINARY_DIR})

# The size figures (printed; see the output with ctest -V): the goals are
# benchmark figures, not thresholds (scripts/bench.sh, README).
add_test(NAME static.sizes COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/pe_sizes.py
  $<TARGET_FILE:OrvexSetup> $<TARGET_FILE:qvr_client>)
