# The update cycle also runs inside the test program (client_ipv6_test.cpp):
# Wine cannot stage an interface list with global IPv6 addresses, so those
# tests hand the cycle a list of their own through its InterfaceReader.
target_sources(win32_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/client/update_cycle.cpp
  ${PROJECT_SOURCE_DIR}/client/settings.cpp
  ${PROJECT_SOURCE_DIR}/client/protect.cpp
  ${PROJECT_SOURCE_DIR}/client/idn.cpp
  ${PROJECT_SOURCE_DIR}/client/wide_text.cpp
  ${PROJECT_SOURCE_DIR}/client/secret_store.cpp
  ${PROJECT_SOURCE_DIR}/client/event_log.cpp
  ${PROJECT_SOURCE_DIR}/client/event_log_file.cpp
  ${PROJECT_SOURCE_DIR}/client/paths.cpp
  ${PROJECT_SOURCE_DIR}/client/service_control.cpp
  ${PROJECT_SOURCE_DIR}/client/adapter_addresses.cpp)
target_link_libraries(win32_tests PRIVATE qvr_dyndns qvr_client_rules)
# client_version.h, as the shipped client is built with it.
target_include_directories(win32_tests PRIVATE ${PROJECT_BINARY_DIR}/client/qvr_client)
