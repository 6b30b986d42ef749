# The program icon for the application-window tests.
target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/application_window_test.rc)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/application_window_test.rc APPEND PROPERTY
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/installer.ico)
