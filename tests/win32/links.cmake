# The checks against planted links run inside the test program: the
# installer's /LOG= file (log_file_test.cpp) and the uninstaller's private
# folder (client_uninstall_test.cpp, from qvr_client_windows).
target_sources(win32_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/app/log_file.cpp
  ${PROJECT_SOURCE_DIR}/app/log_target.cpp)
