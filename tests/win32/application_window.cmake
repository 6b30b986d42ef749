# The program icon for the application-window tests.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/application_window_test.rc.in
  ${CMAKE_CURRENT_BINARY_DIR}/application_window_test.rc @ONLY)
target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/application_window_test.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/application_window_test.rc APPEND PROPERTY
  OBJECT_DEPENDS ${QVR_INSTALLER_ICON})
add_dependencies(win32_tests qvr_installer_icon)
