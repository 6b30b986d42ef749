# The test driver runs beside OrvexSetup.exe (it starts it from its own folder).
add_executable(open_recorder open_recorder.cpp)
target_include_directories(open_recorder PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(open_recorder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_executable(hung_client WIN32 hung_client.cpp)
target_include_directories(hung_client PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(hung_client PRIVATE qvr_contract user32)
set_target_properties(hung_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_executable(wizard_e2e_tests wizard_e2e_test.cpp close_actions_e2e_test.cpp
  install_folder_e2e_test.cpp life_cycle_e2e_test.cpp client_update_e2e_test.cpp automation.cpp)
target_include_directories(wizard_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(wizard_e2e_tests PRIVATE qvr_contract GTest::gtest_main crypt32 user32 gdi32 advapi32
  shell32)
set_target_properties(wizard_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(wizard_e2e_tests OrvexSetup open_recorder hung_client qvr_client qvr_client_v216)
# The installed client's updates run against the client tests' dyndns2 test
# server (tests/win32/dyndns2_support.h), with the same settings.
get_target_property(QVR_CLIENT_TEST_DEFINITIONS win32_tests COMPILE_DEFINITIONS)
target_compile_definitions(wizard_e2e_tests PRIVATE ${QVR_CLIENT_TEST_DEFINITIONS})
# Each case starts the installer afresh; how the cases are split into Wine
# processes: cmake/WineHarness.cmake.
qvr_add_wine_test_cases(wizard_e2e_tests)

add_executable(wizard_walk wizard_walk.cpp automation.cpp)
target_include_directories(wizard_walk PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(wizard_walk PRIVATE qvr_contract user32 gdi32 advapi32 shell32)
set_target_properties(wizard_walk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(wizard_walk OrvexSetup)
