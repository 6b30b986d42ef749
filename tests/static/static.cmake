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

add_test(NAME static.no_x86_run COMMAND ${Python3_EXECUTABLE}
  ${CMAKE_CURRENT_LIST_DIR}/no_x86_run.py ${CMAKE_CTEST_COMMAND} ${CMAKE_BINARY_DIR})
