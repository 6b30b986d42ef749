# The client's tests (client_*_test.cpp) start the two built clients; they
# find them by the paths passed here.
add_dependencies(win32_tests qvr_client qvr_client_v216)
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_CLIENT_EXE=\"$<TARGET_FILE:qvr_client>\""
  "QVR_TEST_CLIENT_V216_EXE=\"$<TARGET_FILE:qvr_client_v216>\"")
target_link_libraries(win32_tests PRIVATE shell32 advapi32 user32)
