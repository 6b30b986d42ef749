# The program icon for the application-window tests, linked into win32_tests
# (defined after this fragment is read, hence the deferred call).
enable_language(RC)
function(qvr_application_window_tests_setup)
  if(TARGET win32_tests)
    target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/application_window_test.rc)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/application_window_test.rc APPEND PROPERTY
      OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/installer.ico)
  endif()
endfunction()
cmake_language(DEFER CALL qvr_application_window_tests_setup)
